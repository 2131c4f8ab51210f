// The resource protocol as a page's fetch drives it through registered scheme factories.

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "EngineFixture.h"
#include "tests/support/HandlerFactory.h"

using cef_engine::FetchRequest;
using cef_engine::PostElement;
using cef_engine::TestSurface;

namespace {
// Answers with a fixed status, headers and body; how it continues is configurable.
class FixedHandler : public CefResourceHandler {
public:
    // Chooses when the callbacks are used. ProcessRequest continues inside the call, continues
    // from a thread or cancels from one. The two refill modes also make ReadResponse report
    // "nothing yet" before each piece, and resume either from a thread or inside the call.
    enum class Mode {
        ContinueAtOnce,
        ContinueLaterFromThread,
        CancelFromThread,
        RefillLater,
        RefillAtOnce
    };
    FixedHandler(Mode mode, std::string body) : m_mode(mode), m_body(std::move(body)) {}

    bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override {
        Inside guard(*this);
        CefRefPtr<CefPostData> post = request->GetPostData();
        // A request without a body has no post data. Otherwise the elements are appended in order,
        // so the test sees one string however the body was divided.
        if (post) {
            CefPostData::ElementVector elements;
            post->GetElements(elements);
            for (auto& e : elements) {
                std::string bytes(e->GetBytesCount(), '\0');
                e->GetBytes(bytes.size(), bytes.data());
                receivedPost += bytes;
            }
        }
        receivedMethod = request->GetMethod();
        // Looked up in lower case although the page sends "X-Page", which shows that header names
        // are matched without regard to case.
        receivedHeader = request->GetHeaderByName("x-page");
        switch (m_mode) {
            case Mode::ContinueLaterFromThread:
            case Mode::RefillLater:
                // The callback is captured by value, so the reference outlives this call. The 20
                // ms pause lets ProcessRequest return first in the ordinary case, making the
                // engine really wait.
                HandlerThreads::Start([callback] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    callback->Continue();
                });
                break;
            case Mode::CancelFromThread:
                // No headers or body follow a cancel; the request ends as aborted.
                HandlerThreads::Start([callback] { callback->Cancel(); });
                break;
            case Mode::ContinueAtOnce:
            case Mode::RefillAtOnce:
                // Continuing while still inside the call is the hard case for the engine: it must
                // not ask for the headers until this method has returned.
                callback->Continue();
                break;
        }
        return true;
    }
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length, CefString&) override {
        Inside guard(*this);
        response->SetStatus(201);
        response->SetStatusText("Created");
        response->SetMimeType("application/json");
        CefResponse::HeaderMap headers;
        headers.emplace("X-Served-By", "fixed");
        response->SetHeaderMap(headers);
        // -1 means the length is not known in advance, so the body ends only when ReadResponse
        // returns false.
        length = -1;
    }
    bool ReadResponse(void* out, int want, int& read, CefRefPtr<CefCallback> callback) override {
        Inside guard(*this);
        read = 0;
        // Checked before the refill step, so that the end is reported at once and not preceded by
        // another empty read.
        if (m_offset >= m_body.size()) return false;
        // Returning true with read at 0 means that data will follow after the callback. The flag
        // alternates: one empty call, then one with data. The 77 bytes of kBody in pieces of 16
        // thus take five empty calls, five with data (16, 16, 16, 16, 13) and a last one that
        // returns false.
        if ((m_mode == Mode::RefillLater || m_mode == Mode::RefillAtOnce) && !m_refilled) {
            // Nothing ready yet: the engine waits for the callback and reads again.
            m_refilled = true;
            if (m_mode == Mode::RefillAtOnce)
                callback->Continue();
            else
                HandlerThreads::Start([callback] { callback->Continue(); });
            return true;
        }
        // Cleared so that the next piece begins with an empty read again.
        m_refilled = false;
        // Never copies more than the engine has room for or than is left; the last of the 16-byte
        // pieces is cut to 13.
        read =
            static_cast<int>(std::min<size_t>(static_cast<size_t>(want), m_body.size() - m_offset));
        std::memcpy(out, m_body.data() + m_offset, static_cast<size_t>(read));
        m_offset += static_cast<size_t>(read);
        return true;
    }
    // Not counted by the guard, so a cancel that arrives during another call does not set
    // reentered.
    void Cancel() override { ++cancelCalls; }

    std::string receivedMethod, receivedHeader, receivedPost;
    std::atomic<int> cancelCalls{0};
    std::atomic<bool> reentered{false};  // the engine called in while another call ran

private:
    struct Inside {
        explicit Inside(FixedHandler& owner) : handler(owner) {
            // The increment yields the old value: 0 for a lone call, 1 or more if another is still
            // running. The destructor takes the count back on each way out, early returns
            // included. An overlapping call from a second thread is caught as well as a nested
            // one.
            if (owner.m_inside++ > 0) owner.reentered = true;
        }
        ~Inside() { --handler.m_inside; }
        FixedHandler& handler;
    };
    Mode m_mode;
    std::string m_body;
    size_t m_offset = 0;
    bool m_refilled = false;
    std::atomic<int> m_inside{0};
    IMPLEMENT_REFCOUNTING(FixedHandler);
};

class FixedFactory : public CefSchemeHandlerFactory {
public:
    FixedFactory(FixedHandler::Mode mode, std::string body)
        : m_mode(mode), m_body(std::move(body)) {}
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         const CefString& scheme,
                                         CefRefPtr<CefRequest> request) override {
        // Create runs on an engine thread while the test owns the factory, so its records are
        // written under the lock.
        std::lock_guard<std::mutex> lock(mutex);
        schemes.push_back(scheme);
        onIoThread = CefCurrentlyOn(TID_IO);
        // The handler is new for each request because its read position is used up by one
        // response. Keeping a reference lets the test inspect it after the request is over; only
        // the newest one is kept.
        last = new FixedHandler(m_mode, m_body);
        return last;
    }
    std::mutex mutex;
    std::vector<std::string> schemes;
    bool onIoThread = false;
    CefRefPtr<FixedHandler> last;

private:
    FixedHandler::Mode m_mode;
    std::string m_body;
    IMPLEMENT_REFCOUNTING(FixedFactory);
};

// 77 bytes long, more than the pieces of 7 and 16 bytes used below, so a whole body proves that
// several reads were put together correctly.
const std::string kBody =
    R"({"status":"ok","items":[1,2,3,4,5,6,7,8,9,10],"note":"longer than one chunk"})";

class EngineFetchTest : public EngineFixture {};
}  // namespace

TEST_F(EngineFetchTest, FactoryForSchemeAndDomainAnswersWithStatusHeadersAndWholeBody) {
    StartEngine();
    CefRefPtr<FixedFactory> factory = new FixedFactory(FixedHandler::Mode::ContinueAtOnce, kBody);
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", "vixa", factory));

    FetchRequest request;
    // The host is in capitals while the factory is registered in lower case, so the match has to
    // ignore case.
    request.url = "https://VIXA/app/items?x=1";
    request.method = "POST";
    request.headers.emplace("X-Page", "1");
    request.postData = {PostElement::Bytes(R"({"a":1})")};
    request.readChunkSize = 7;
    auto result = TestSurface::Fetch(request);

    ASSERT_TRUE(result.ok) << result.failure;
    EXPECT_EQ(result.status, 201);
    EXPECT_EQ(result.statusText, "Created");
    EXPECT_EQ(result.mimeType, "application/json");
    EXPECT_EQ(result.Header("x-served-by"), "fixed");
    EXPECT_EQ(result.body, kBody);
    // 77 bytes in pieces of 7 make 11 reads. It is a lower bound, because the read that only
    // reports the end may be counted too.
    EXPECT_GE(result.reads, static_cast<int>(kBody.size() / 7));
    EXPECT_TRUE(factory->onIoThread);
    // One entry means that the factory was asked exactly once for the request.
    ASSERT_EQ(factory->schemes, std::vector<std::string>{"https"});
    EXPECT_EQ(factory->last->receivedMethod, "POST");
    EXPECT_EQ(factory->last->receivedHeader, "1");
    EXPECT_EQ(factory->last->receivedPost, R"({"a":1})");
}

TEST_F(EngineFetchTest, RequestWithoutHandlerFailsAndUnregisteredDomainIsNotServed) {
    StartEngine();
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory(
        "https", "vixa", new FixedFactory(FixedHandler::Mode::ContinueAtOnce, kBody)));
    FetchRequest request;
    // The scheme matches but the domain does not, and both are needed for the factory to be used.
    request.url = "https://other/app/items";
    auto result = TestSurface::Fetch(request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, ERR_NAME_NOT_RESOLVED);

    // Registering null for the same scheme and domain removes the factory, so a URL it would have
    // served now fails.
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", "vixa", nullptr));
    request.url = "https://vixa/app/items";
    EXPECT_FALSE(TestSurface::Fetch(request).ok);
}

TEST_F(EngineFetchTest, HandlerThatContinuesLaterFromAnotherThreadCompletes) {
    StartEngine();
    for (auto mode :
         {FixedHandler::Mode::ContinueLaterFromThread, FixedHandler::Mode::RefillLater}) {
        // Registering again for the same scheme and domain replaces the factory of the round
        // before.
        ASSERT_TRUE(
            CefRegisterSchemeHandlerFactory("https", "vixa", new FixedFactory(mode, kBody)));
        FetchRequest request;
        request.url = "https://vixa/app/slow";
        request.readChunkSize = 16;
        auto result = TestSurface::Fetch(request);
        ASSERT_TRUE(result.ok) << result.failure;
        EXPECT_EQ(result.body, kBody);
    }
}

TEST_F(EngineFetchTest, HandlerThatContinuesInsideItsOwnCallIsNotCalledAgainBeforeItReturns) {
    StartEngine();
    // One mode continues inside ProcessRequest, the other inside ReadResponse as well, so both
    // places are tested for re-entry.
    for (auto mode : {FixedHandler::Mode::ContinueAtOnce, FixedHandler::Mode::RefillAtOnce}) {
        CefRefPtr<FixedFactory> factory = new FixedFactory(mode, kBody);
        ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", "vixa", factory));
        FetchRequest request;
        request.url = "https://vixa/app/at-once";
        request.readChunkSize = 16;
        auto result = TestSurface::Fetch(request);
        ASSERT_TRUE(result.ok) << result.failure;
        EXPECT_EQ(result.body, kBody);
        // The body alone would not reveal a nested call, hence the separate flag set by the guard.
        EXPECT_FALSE(factory->last->reentered);
    }
}

TEST_F(EngineFetchTest, CancelledRequestReportsFailure) {
    StartEngine();
    // The handler cancels its callback.
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory(
        "https", "vixa", new FixedFactory(FixedHandler::Mode::CancelFromThread, kBody)));
    FetchRequest request;
    request.url = "https://vixa/app/refused";
    auto result = TestSurface::Fetch(request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, ERR_ABORTED);
    EXPECT_TRUE(result.body.empty());

    // The page abandons a request that is still waiting: the handler hears of it.
    class NeverContinues : public FixedHandler {
    public:
        NeverContinues() : FixedHandler(Mode::ContinueAtOnce, "") {}
        // Returns true without using or keeping the callback, so the request stays open until
        // someone cancels it. Cancel is inherited and still counts.
        bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback>) override { return true; }
    };
    class Factory : public CefSchemeHandlerFactory {
    public:
        CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                             const CefString&, CefRefPtr<CefRequest>) override {
            handler = new NeverContinues();
            // Set after the handler is stored. The waiting test reads the atomic flag first, so
            // once it is true the handler pointer can be read as well.
            made = true;
            return handler;
        }
        CefRefPtr<NeverContinues> handler;
        std::atomic<bool> made{false};
        IMPLEMENT_REFCOUNTING(Factory);
    };
    CefRefPtr<Factory> factory = new Factory();
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", "vixa", factory));
    // Starts the request without waiting for it, since this one would not finish by itself.
    auto pending = TestSurface::StartFetch(request);
    // Cancelling before the factory has run would leave no handler to be told, and the count below
    // would stay at 0.
    ASSERT_TRUE(
        TestSurface::PumpUntil([&] { return factory->made.load(); }, std::chrono::seconds(5)));
    pending->Cancel();
    ASSERT_TRUE(pending->Wait(std::chrono::seconds(5)));
    EXPECT_FALSE(pending->Result().ok);
    EXPECT_EQ(pending->Result().error, ERR_ABORTED);
    // Exactly one call is expected: the handler must be told, but not a second time when the
    // request is wound up.
    EXPECT_EQ(factory->handler->cancelCalls.load(), 1);
}

TEST_F(EngineFetchTest, AFailedOrCancelledRequestLeavesNoQueryOrFragmentInTheLog) {
    // Created before the engine starts, so the capture also covers whatever is logged during
    // start-up.
    LogCapture log;
    StartEngine();
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory(
        "https", "vixa", new FixedFactory(FixedHandler::Mode::CancelFromThread, kBody)));
    FetchRequest request;
    // The first request fails because no factory serves its host, the second because its handler
    // cancels. These are two separate ways to a failure message.
    request.url = "https://other/app/patient?name=JaneRoe#token=T0KEN";
    auto failed = TestSurface::Fetch(request);
    EXPECT_FALSE(failed.ok);
    request.url = "https://vixa/app/patient?name=JaneRoe#token=T0KEN";
    auto cancelled = TestSurface::Fetch(request);
    EXPECT_EQ(cancelled.error, ERR_ABORTED);
    // Shows that the failed request was logged with its path. Without this, the checks for absent
    // text would also pass on an empty log.
    EXPECT_TRUE(log.Contains("https://other/app/patient"));
    for (const char* secret : {"JaneRoe", "T0KEN"}) {
        EXPECT_FALSE(log.Contains(secret));
        // The failure text handed to the caller has to be free of the query and fragment too, not
        // only the log.
        EXPECT_EQ(failed.failure.find(secret), std::string::npos) << failed.failure;
    }
}

TEST_F(EngineFetchTest, OpenAndReadWithAsynchronousReadCallback) {
    // The newer protocol: Open handles the request at once, Read delivers later.
    class OpenReadHandler : public CefResourceHandler {
    public:
        bool Open(CefRefPtr<CefRequest>, bool& handleRequest, CefRefPtr<CefCallback>) override {
            // Setting this to true means the request is handled immediately, so the callback is
            // not needed.
            handleRequest = true;
            return true;
        }
        void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length,
                                CefString&) override {
            response->SetStatus(200);
            response->SetMimeType("text/plain");
            // The handler never signals the end itself, so this length is what stops the reading.
            // Pieces of at most 4 bytes give 4, then 4, and then only 2 more are wanted.
            length = 10;
        }
        bool Read(void* out, int want, int& read,
                  CefRefPtr<CefResourceReadCallback> callback) override {
            read = 0;
            char* dest = static_cast<char*>(out);
            // Returning true with read at 0 promises data later. The engine's buffer must
            // therefore stay valid until the callback is continued from the thread.
            HandlerThreads::Start([dest, want, callback] {
                const int n = std::min(want, 4);
                std::memset(dest, 'x', static_cast<size_t>(n));
                // Comes after the buffer is filled, because it hands the buffer back to the engine
                // along with the number of bytes written.
                callback->Continue(n);
            });
            return true;
        }
        void Cancel() override {}
        IMPLEMENT_REFCOUNTING(OpenReadHandler);
    };
    using Factory = NewHandlerFactory<OpenReadHandler>;
    StartEngine();
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", "", new Factory()));
    FetchRequest request;
    request.url = "https://anyhost/file";
    auto result = TestSurface::Fetch(request);
    ASSERT_TRUE(result.ok) << result.failure;
    EXPECT_EQ(result.body, std::string(10, 'x'));  // stops at the reported length
}

TEST_F(EngineFetchTest, EngineSettingsGiveTheUserAgentAndTheEngineLogFile) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("engine_log_" + std::to_string(::getpid()));
    CefSettings settings;
    settings.user_agent_product = "Chrome/138.0.7204.50 MorvessaVuradiWinVIXA/9.1";
    // The test creates neither the folder nor its Logs subfolder, so the engine has to do so for
    // the log to be found below.
    settings.log_file = (folder / "Logs" / "debug.log").string();
    settings.remote_debugging_port = 8088;
    StartEngine(nullptr, {}, settings);
    class UaFactory : public CefSchemeHandlerFactory {
    public:
        CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                             const CefString&,
                                             CefRefPtr<CefRequest> request) override {
            // The header is read in the factory, as this is the first place where a request can be
            // seen with the headers the engine added.
            userAgent = request->GetHeaderByName("user-agent");
            return nullptr;
        }
        std::string userAgent;
        IMPLEMENT_REFCOUNTING(UaFactory);
    };
    CefRefPtr<UaFactory> ua = new UaFactory();
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", "ua", ua));
    FetchRequest request;
    request.url = "https://ua/x";
    EXPECT_FALSE(TestSurface::Fetch(request)
                     .ok);  // a factory that makes no handler leaves the request unanswered
    // A substring search is used because the product text may be only a part of the full user
    // agent.
    EXPECT_NE(ua->userAgent.find("Chrome/138.0.7204.50 MorvessaVuradiWinVIXA/9.1"),
              std::string::npos);

    // Read while the engine is still running, so its lines must already have reached the file. If
    // the file could not be opened, the text would be empty and both checks would fail.
    std::ifstream log(folder / "Logs" / "debug.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Engine starting"), std::string::npos);
    // Asking for a debugging port does not stop the engine from starting; the log only says that
    // it is not available.
    EXPECT_NE(text.find("remote debugging on port 8088 is not available"), std::string::npos);
    std::filesystem::remove_all(folder);
}
