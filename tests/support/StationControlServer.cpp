/*
 * Answers a test's requests from inside the running station. One thread reads lines from the
 * socket, and Answer looks the operation up in two tables: station operations take only the
 * request, page operations also a browser found by its id. The handlers drive the engine or the
 * SIP simulation and return a JSON object that goes back as one line. Requests run strictly one
 * after another, so a waiting operation holds up those behind it. The recorders made by one
 * request stay in a shared map for later ones.
 */
#include "tests/support/StationControlServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <httplib.h>

#include "Anvelle/Logger.h"
#include "Gallwent/GallwentTestControl.h"
#include "Gallwent/RegistrarLink.h"
#include "Kestwin/PageEventRecorder.h"
#include "cef/CefResourceHandler.h"
#include "cef/EngineTestSurface.h"
#include "os/LocalSocket.h"
#include "tests/support/StationControl.h"

namespace station_control {
namespace {

using cef_engine::TestSurface;

Json::Value Ok() {
    Json::Value answer;
    answer["ok"] = true;
    return answer;
}

Json::Value Failure(const std::string& why) {
    Json::Value answer;
    answer["ok"] = false;
    answer["error"] = why;
    return answer;
}

// Searches the current list each time, so the id of a browser no longer listed gives null, which
// Answer turns into a failure. Page operations can therefore rely on a browser that is not null.
CefRefPtr<CefBrowser> BrowserById(int id) {
    for (const auto& browser : TestSurface::Browsers())
        if (browser->GetIdentifier() == id) return browser;
    return nullptr;
}

// The order of the tests matters, since JsonCpp counts whole numbers as doubles too: 5 must meet
// isInt first to become a V8 integer. 3000000000 does not fit an int and goes on as a double.
// Arrays, objects and null all become null.
CefRefPtr<CefV8Value> ToV8(const Json::Value& value) {
    if (value.isBool()) return CefV8Value::CreateBool(value.asBool());
    if (value.isInt()) return CefV8Value::CreateInt(value.asInt());
    if (value.isDouble()) return CefV8Value::CreateDouble(value.asDouble());
    if (value.isString()) return CefV8Value::CreateString(value.asString());
    return CefV8Value::CreateNull();
}

// The recorders of page events, by browser id; they live as long as the program.
std::mutex g_recordersMutex;
// The mutex is held while a recorder is looked up and read, so none is replaced in the middle of
// that.
std::map<int, std::unique_ptr<PageEventRecorder>> g_recorders;

Json::Value Browsers(const Json::Value&) {
    Json::Value answer = Ok();
    answer["browsers"] = Json::arrayValue;
    for (const auto& browser : TestSurface::Browsers()) {
        Json::Value entry;
        entry["id"] = browser->GetIdentifier();
        CefRefPtr<CefFrame> main = browser->GetMainFrame();
        // A browser without a main frame is still listed, with an empty address.
        entry["url"] = main ? main->GetURL().ToString() : "";
        answer["browsers"].append(entry);
    }
    return answer;
}

// The new recorder is checked before it is stored, so a refused listener leaves an earlier
// recorder of that page in place. A successful second call replaces the earlier one, and the
// events it held go with it.
Json::Value Listen(const Json::Value& request, CefRefPtr<CefBrowser> browser) {
    auto recorder = std::make_unique<PageEventRecorder>(browser->GetMainFrame());
    if (!recorder->Listening()) return Failure("the page refused the listener");
    std::lock_guard lock(g_recordersMutex);
    g_recorders[browser->GetIdentifier()] = std::move(recorder);
    return Ok();
}

Json::Value Events(const Json::Value&, CefRefPtr<CefBrowser> browser) {
    std::lock_guard lock(g_recordersMutex);
    const auto found = g_recorders.find(browser->GetIdentifier());
    if (found == g_recorders.end()) return Failure("nobody listens on that page");
    Json::Value answer = Ok();
    answer["events"] = Json::arrayValue;
    for (const auto& event : found->second->Events()) {
        Json::Value entry;
        entry["path"] = event.path;
        Json::Value value;
        // The recorder keeps the value as JSON text; parsing it nests it in the answer as a real
        // value instead of a quoted string. An event without a value is reported with null.
        if (event.hasValue) FromLine(event.json, &value);
        entry["value"] = value;
        answer["events"].append(entry);
    }
    return answer;
}

Json::Value Scripts(const Json::Value&, CefRefPtr<CefBrowser> browser) {
    Json::Value answer = Ok();
    answer["scripts"] = Json::arrayValue;
    for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
        answer["scripts"].append(record.code);
    return answer;
}

// The default of 15 seconds is half of the 30 seconds Client::Request waits by default, so a wait
// that fails still gets its answer back in time. A test that asks for a longer wait must give
// Request a longer time as well.
std::chrono::milliseconds Bound(const Json::Value& request) {
    return std::chrono::milliseconds(request.get("timeoutMs", 15000).asInt());
}

// Waits in the station, woken by the engine, until a script holding the text has run.
Json::Value WaitScript(const Json::Value& request, CefRefPtr<CefBrowser> browser) {
    const std::string part = request["part"].asString();
    Json::Value answer = Ok();
    // The main frame and its scripts are fetched anew at each check, so the condition follows the
    // browser and not a frame held from the start. A script that ran before the request counts
    // too.
    answer["found"] = TestSurface::PumpUntil(
        [&] {
            for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
                if (record.code.find(part) != std::string::npos) return true;
            return false;
        },
        Bound(request));
    return answer;
}

// Waits until the page has had an event of that path (its listener runs as engine work).
Json::Value WaitEvent(const Json::Value& request, CefRefPtr<CefBrowser> browser) {
    const std::string path = request["path"].asString();
    // Takes the lock for one check only, so the mutex is free between checks. A page without a
    // recorder counts as "not yet": the wait then runs to its bound and answers "found" false,
    // where Events would fail at once.
    const auto found = [&](Json::Value* value) {
        std::lock_guard lock(g_recordersMutex);
        const auto recorder = g_recorders.find(browser->GetIdentifier());
        if (recorder == g_recorders.end()) return false;
        for (const auto& event : recorder->second->Events())
            if (event.path == path) {
                if (value && event.hasValue) FromLine(event.json, value);
                return true;
            }
        return false;
    };
    Json::Value answer = Ok();
    answer["found"] = TestSurface::PumpUntil([&] { return found(nullptr); }, Bound(request));
    Json::Value value;
    // The wait only tells that the event is there; this second pass fetches its value. The first
    // event of that path in the recorder's order wins, and "value" stays null when nothing was
    // found or the event carried none.
    if (answer["found"].asBool()) found(&value);
    answer["value"] = value;
    return answer;
}

Json::Value Call(const Json::Value& request, CefRefPtr<CefBrowser> browser) {
    CefV8ValueList arguments;
    for (const auto& item : request["args"]) arguments.push_back(ToV8(item));
    const auto result = TestSurface::CallWindowFunction(browser->GetMainFrame(),
                                                        request["name"].asString(), arguments);
    // Only a call that could not be made counts as a failure. An exception thrown by the page's
    // function leaves "ok" true and is reported in "exception", so a test must look at both.
    if (!result.failure.empty()) return Failure(result.failure);
    Json::Value answer = Ok();
    answer["found"] = result.found;
    answer["handled"] = result.handled;
    answer["value"] = PageEventRecorder::ToJson(result.value);
    answer["exception"] = result.exception;
    return answer;
}

Json::Value WaitLoad(const Json::Value&, CefRefPtr<CefBrowser> browser) {
    Json::Value answer = Ok();
    // The bound is a fixed ten seconds; the request is not consulted.
    answer["loaded"] = TestSurface::WaitForLoad(browser, std::chrono::seconds(10));
    return answer;
}

Json::Value Click(const Json::Value& request, CefRefPtr<CefBrowser> browser) {
    Json::Value answer = Ok();
    answer["cancelled"] = TestSurface::ClickLink(browser, request["url"].asString());
    return answer;
}

Json::Value Fetch(const Json::Value& request, CefRefPtr<CefBrowser> browser) {
    cef_engine::FetchRequest fetch;
    fetch.url = request["url"].asString();
    fetch.method = request.get("method", "GET").asString();
    fetch.browser = browser;
    // The presence of the member decides, not its content: an empty "body" still sends post data
    // and a content type. The method stays as given, so a request with a body must name POST
    // itself or it goes out as GET.
    if (request.isMember("body")) {
        fetch.hasPostData = true;
        fetch.postData.push_back(cef_engine::PostElement::Bytes(request["body"].asString()));
        fetch.headers.emplace("Content-Type",
                              request.get("contentType", "application/json").asString());
    }
    const auto result = TestSurface::Fetch(fetch);
    if (!result.ok) return Failure("the request failed: " + result.failure);
    Json::Value answer = Ok();
    answer["status"] = result.status;
    answer["body"] = result.body;
    return answer;
}

// A request without "registered" reads as false, that is, as not registered.
Json::Value SipRegistered(const Json::Value& request) {
    GallwentTestControl::SetRegistered(request["registered"].asBool());
    return Ok();
}

Json::Value SipLines(const Json::Value&) {
    Json::Value answer = Ok();
    answer["lines"] = Json::arrayValue;
    for (const auto& line : GallwentTestControl::SentLines()) answer["lines"].append(line);
    return answer;
}

// Waits until the line has been sent to the robot, woken by each line sent.
Json::Value WaitLine(const Json::Value& request) {
    const std::string line = request["line"].asString();
    // The deadline is set once, because every line sent wakes the loop and a bound restarted each
    // time might never run out.
    const auto end = std::chrono::steady_clock::now() + Bound(request);
    Json::Value answer = Ok();
    for (;;) {
        const auto lines = GallwentTestControl::SentLines();
        if (std::find(lines.begin(), lines.end(), line) != lines.end()) {
            answer["found"] = true;
            return answer;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // Asks for one line more than the snapshot just searched: after 3 lines without a match it
        // waits for a 4th. A line sent between the snapshot and this call is already that 4th, so
        // its wake-up is not missed. After a wake-up the whole list is searched again.
        if (left.count() <= 0 ||
            !GallwentTestControl::WaitForSentCommands(lines.size() + 1, left)) {
            answer["found"] = false;
            return answer;
        }
    }
}

Json::Value RobotMessage(const Json::Value& request) {
    Json::Value answer = Ok();
    answer["queued"] = GallwentTestControl::InjectRobotMessage(request["name"].asString(),
                                                               request["arguments"].asString());
    return answer;
}

Json::Value ConnectionResult(const Json::Value& request) {
    OutboundConnectionResult result;
    result.resultCode = request["code"].asInt();
    result.remoteName = request["remoteName"].asString();
    // The one "remoteName" of the request fills both name fields.
    result.locationName = request["remoteName"].asString();
    result.sipSessionId = request["sessionId"].asString();
    // Fixed here; a request cannot choose another session type. Fields missing from the request
    // arrive as 0 or as empty text.
    result.sessionType = 1;
    result.remoteHostType = request["remoteHostType"].asInt();
    result.loginData = request["loginData"].asString();
    GallwentTestControl::InjectOutboundConnectionResult(result);
    return Ok();
}

// Plays the network for one host: the engine's requests to https://<host> go to a loopback
// peer over plain HTTP, and its answer (redirects included) comes back unchanged.
class ForwardingHandler : public CefResourceHandler {
public:
    explicit ForwardingHandler(std::string origin) : m_origin(std::move(origin)) {}
    // The whole exchange with the peer happens inside this call, so status, headers and body are
    // complete before Continue lets the engine ask for them. The engine's thread is held for that
    // long, which suits a loopback peer.
    bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override {
        const std::string url = request->GetURL();
        const size_t pathStart = url.find('/', url.find("://") + 3);
        const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
        httplib::Client client(m_origin);
        const auto answer = [&] {
            if (request->GetMethod() == "POST") {
                std::string body;
                // A POST without post data is sent with an empty body. Several elements are joined
                // in their order into one body.
                if (CefRefPtr<CefPostData> post = request->GetPostData()) {
                    CefPostData::ElementVector elements;
                    post->GetElements(elements);
                    for (auto& element : elements) {
                        std::string bytes(element->GetBytesCount(), '\0');
                        element->GetBytes(bytes.size(), bytes.data());
                        body += bytes;
                    }
                }
                return client.Post(path, body, request->GetHeaderByName("Content-Type").ToString());
            }
            return client.Get(path);
        }();
        // Without an answer from the peer m_status stays 0, which GetResponseHeaders reads as a
        // failed connection.
        if (answer) {
            m_status = answer->status;
            m_body = answer->body;
            m_mimeType = answer->get_header_value("Content-Type");
            m_location = answer->get_header_value("Location");
        }
        callback->Continue();
        return true;
    }
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length,
                            CefString& redirectUrl) override {
        // The page sees a network error here, not an empty page with a status.
        if (m_status == 0) {
            response->SetError(ERR_CONNECTION_REFUSED);
            return;
        }
        response->SetStatus(m_status);
        // The engine wants the bare type: "text/html; charset=utf-8" becomes "text/html". With no
        // semicolon, find gives npos and substr keeps the whole text.
        response->SetMimeType(m_mimeType.substr(0, m_mimeType.find(';')));
        // Any status from 300 to 399 with a Location is handed over as a redirect, which the
        // engine follows itself. httplib does not follow redirects unless told to, so the page
        // meets each hop as it would on the real network.
        if (m_status / 100 == 3 && !m_location.empty()) redirectUrl = m_location;
        length = static_cast<int64_t>(m_body.size());
    }
    bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                      CefRefPtr<CefCallback>) override {
        // m_sent never passes the body's size, so the subtraction cannot wrap. A body of 10000
        // bytes read 4096 at a time gives 4096, 4096 and 1808; the next call copies nothing and
        // returns false, which ends the response.
        bytesRead = static_cast<int>(std::min<size_t>(bytesToRead, m_body.size() - m_sent));
        std::memcpy(dataOut, m_body.data() + m_sent, static_cast<size_t>(bytesRead));
        m_sent += static_cast<size_t>(bytesRead);
        return bytesRead > 0;
    }
    // Nothing is left to stop, since the exchange with the peer is over before ProcessRequest
    // returns.
    void Cancel() override {}

private:
    const std::string m_origin;
    // 0 means that no answer came from the peer.
    int m_status = 0;
    std::string m_body, m_mimeType, m_location;
    size_t m_sent = 0;
    IMPLEMENT_REFCOUNTING(ForwardingHandler);
};

// Makes a new handler for each request, because a handler holds the body and read position of a
// single response. The factory itself keeps only the origin.
class ForwardingFactory : public CefSchemeHandlerFactory {
public:
    explicit ForwardingFactory(std::string origin) : m_origin(std::move(origin)) {}
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         const CefString&, CefRefPtr<CefRequest>) override {
        return new ForwardingHandler(m_origin);
    }

private:
    const std::string m_origin;
    IMPLEMENT_REFCOUNTING(ForwardingFactory);
};

// The factory is bound to the https scheme and this one host, so requests to other hosts keep
// their usual way. The peer is not contacted here, only when a request for the host comes.
Json::Value ServeHost(const Json::Value& request) {
    Json::Value answer;
    answer["ok"] = CefRegisterSchemeHandlerFactory(
        "https", request["host"].asString(), new ForwardingFactory(request["origin"].asString()));
    return answer;
}

Json::Value SessionDone(const Json::Value& request) {
    SessionResult result;
    result.resultCode = request["code"].asInt();
    result.remoteName = request["remoteName"].asString();
    GallwentTestControl::InjectSessionDone(result);
    return Ok();
}

Json::Value SipContacts(const Json::Value& request) {
    // The registrar link's own conversion reads the contacts, so the test's JSON must have the
    // form that the link expects.
    GallwentTestControl::SetContactList(
        GallwentRegistrarLink::ContactListFromJson(request["contacts"]));
    return Ok();
}

Json::Value ConnectRequests(const Json::Value&) {
    Json::Value answer = Ok();
    answer["endpoints"] = Json::arrayValue;
    for (const auto& request : GallwentTestControl::ConnectRequests())
        answer["endpoints"].append(request.officialName);
    return answer;
}

using PageOp = Json::Value (*)(const Json::Value&, CefRefPtr<CefBrowser>);
using StationOp = Json::Value (*)(const Json::Value&);

// Operations on one page. Answer resolves "browser" before it calls them, so a new operation that
// needs a page belongs here and one that does not belongs in kStationOps.
const std::map<std::string, PageOp> kPageOps = {
    {"listen", &Listen},        {"events", &Events},
    {"scripts", &Scripts},      {"call", &Call},
    {"click", &Click},          {"fetch", &Fetch},
    {"wait-load", &WaitLoad},   {"wait-script", &WaitScript},
    {"wait-event", &WaitEvent},
};
// Searched first, so a name entered in both tables would reach only the handler here.
const std::map<std::string, StationOp> kStationOps = {
    {"browsers", &Browsers},
    {"sip-registered", &SipRegistered},
    {"sip-lines", &SipLines},
    {"wait-line", &WaitLine},
    {"robot-message", &RobotMessage},
    {"connection-result", &ConnectionResult},
    {"serve-host", &ServeHost},
    {"session-done", &SessionDone},
    {"connect-requests", &ConnectRequests},
    {"sip-contacts", &SipContacts},
};

// Every path gives an object with "ok", so the caller has a line to send back even for an unknown
// operation or browser. The operation is checked before the browser: a misspelt name is reported
// as such whatever id comes with it.
Json::Value Answer(const Json::Value& request) {
    const std::string op = request["op"].asString();
    if (const auto station = kStationOps.find(op); station != kStationOps.end())
        return station->second(request);
    const auto page = kPageOps.find(op);
    if (page == kPageOps.end()) return Failure("unknown operation \"" + op + "\"");
    CefRefPtr<CefBrowser> browser = BrowserById(request["browser"].asInt());
    if (!browser) return Failure("no browser with that id");
    return page->second(request, browser);
}

}  // namespace

// A std::thread destroyed while still joinable ends the program, so the thread is joined here if
// nobody called Stop.
Server::~Server() {
    Stop();
}

// The pipe must exist before the thread starts, as Serve polls its read end from the first round.
// Call it once per object: m_stopping is not reset after Stop.
bool Server::Start(const std::filesystem::path& socket) {
    m_fd = os::ConnectOwnerOnly(socket, SOCK_STREAM, 10000);
    if (m_fd < 0 || ::pipe(m_wake) != 0) return false;
    m_thread = std::thread([this] { Serve(m_fd); });
    return true;
}

void Server::Stop() {
    // No thread was started, or an earlier Stop has already joined it and closed the descriptors.
    if (!m_thread.joinable()) return;
    // Set before the byte is written, so the thread that the byte wakes finds the flag and leaves
    // its loop.
    m_stopping = true;
    const char wake = 1;
    (void)!::write(m_wake[1], &wake, 1);
    // The descriptors are closed only after the join, because the thread uses them until it ends.
    // A request already being answered is finished first, so Stop can take as long as that
    // operation's wait.
    m_thread.join();
    ::close(m_fd);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// Runs on the server's thread until Stop is called or the connection ends. Bytes gather in pending
// until they hold a full line, as one read may bring half a request or several.
void Server::Serve(int fd) {
    std::string pending;
    while (!m_stopping) {
        // Buffered lines are answered before the next poll, which would not wake for bytes already
        // read. With {"op":"a"} and a newline in pending, the newline is at 10, the first 10
        // characters are parsed and 11 are erased, so what follows starts the next request.
        if (const auto newline = pending.find('\n'); newline != std::string::npos) {
            Json::Value request;
            const bool parsed = FromLine(pending.substr(0, newline), &request);
            pending.erase(0, newline + 1);
            const std::string line =
                ToLine(parsed ? Answer(request) : Failure("the request is not JSON"));
            // send may take only part of a long answer, so the loop goes on from where it stopped.
            for (size_t sent = 0; sent < line.size();) {
                const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return;
                sent += static_cast<size_t>(n);
            }
            continue;
        }
        // There is no time limit, so an idle connection costs nothing; the second entry lets Stop
        // end the wait. Its byte is never read and the pipe stays readable, so the wake-up cannot
        // be lost if it comes before the poll.
        pollfd waits[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 || waits[1].revents) continue;  // Stop: m_stopping is set
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the test went away
        pending.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace station_control
