// The pieces both engines route by: the address split, the scheme-handler registry and the
// thread set's map from the engine layer's thread ids to threads.

#include <gtest/gtest.h>

#include <future>

#include "cef/EngineThreadSet.h"
#include "cef/EngineUrl.h"
#include "cef/SchemeHandlerRegistry.h"

using cef_engine::EngineThreadSet;

TEST(EngineUrlTest, SplitsSchemeAndHostInLowerCase) {
    struct Case {
        const char* url;
        bool ok;
        const char* scheme;
        const char* host;
    };
    const Case cases[] = {
        {"https://Vixa/index.html", true, "https", "vixa"},
        {"HTTPS://vixa:8443/a?b#c", true, "https", "vixa"},
        {"https://user:secret@idp.example/login", true, "https", "idp.example"},
        {"https://[::1]:8080/x", true, "https", "[::1]"},
        {"https://[fe80::1]/x", true, "https", "[fe80::1]"},
        {"https://vixa?q=1", true, "https", "vixa"},
        {"file:///tmp/page.html", true, "file", ""},
        {"about:blank", false, "", ""},
        {"://vixa/", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string scheme, host;
        EXPECT_EQ(cef_engine::SplitUrl(c.url, scheme, host), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(scheme, c.scheme) << c.url;
        EXPECT_EQ(host, c.host) << c.url;
    }
}

namespace {
class NamedFactory : public CefSchemeHandlerFactory {
public:
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         const CefString&, CefRefPtr<CefRequest>) override {
        return nullptr;
    }
    IMPLEMENT_REFCOUNTING(NamedFactory);
};
}  // namespace

TEST(SchemeHandlerRegistryTest, HostFirstThenTheSchemesFactoryForEveryHost) {
    cef_engine::SchemeHandlerRegistry registry;
    CefRefPtr<CefSchemeHandlerFactory> vixa = new NamedFactory(), any = new NamedFactory();
    EXPECT_FALSE(registry.Register("", "vixa", vixa));  // no scheme: refused
    ASSERT_TRUE(registry.Register("HTTPS", "Vixa", vixa));
    EXPECT_EQ(registry.Find("https", "vixa"), vixa);
    EXPECT_EQ(registry.Find("https", "other"), nullptr);
    EXPECT_EQ(registry.Find("http", "vixa"), nullptr);

    ASSERT_TRUE(registry.Register("https", "", any));
    EXPECT_EQ(registry.Find("https", "vixa"), vixa);
    EXPECT_EQ(registry.Find("https", "other"), any);
    EXPECT_TRUE(registry.HasHost("https", "VIXA"));
    EXPECT_FALSE(registry.HasHost("https", "other"));  // the catch-all serves it, not by name

    ASSERT_TRUE(registry.Register("https", "vixa", nullptr));  // a null factory unregisters
    EXPECT_EQ(registry.Find("https", "vixa"), any);
    EXPECT_EQ(registry.TakeAll().size(), 1u);
    EXPECT_TRUE(registry.Keys().empty());
}

namespace {
// On which of the named threads a task posted to `posted` runs.
std::vector<CefThreadId> WhereItRuns(EngineThreadSet& threads, CefThreadId posted) {
    std::promise<std::vector<CefThreadId>> seen;
    auto answer = seen.get_future();
    EXPECT_TRUE(threads.Post(posted, [&] {
        std::vector<CefThreadId> on;
        for (CefThreadId id : {TID_IO, TID_FILE_BACKGROUND, TID_FILE_USER_VISIBLE,
                               TID_FILE_USER_BLOCKING, TID_PROCESS_LAUNCHER, TID_RENDERER})
            if (threads.CurrentlyOn(id)) on.push_back(id);
        seen.set_value(on);
    }));
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {};
    return answer.get();
}
}  // namespace

TEST(EngineThreadSetTest, BlockingFileWorkRunsApartOnlyWhenItHasAThreadOfItsOwn) {
    const std::vector<CefThreadId> fileThread{TID_FILE_BACKGROUND, TID_FILE_USER_VISIBLE,
                                              TID_FILE_USER_BLOCKING, TID_PROCESS_LAUNCHER};
    const std::vector<CefThreadId> fileThreadApart{TID_FILE_BACKGROUND, TID_FILE_USER_VISIBLE,
                                                   TID_PROCESS_LAUNCHER};
    {
        EngineThreadSet shared(EngineThreadSet::BlockingFile::kShared);
        shared.BindUi();
        shared.Start(nullptr);
        EXPECT_EQ(WhereItRuns(shared, TID_FILE_USER_BLOCKING), fileThread);
        EXPECT_EQ(WhereItRuns(shared, TID_PROCESS_LAUNCHER), fileThread);
        EXPECT_EQ(WhereItRuns(shared, TID_IO), std::vector<CefThreadId>{TID_IO});
        EXPECT_EQ(WhereItRuns(shared, TID_RENDERER), std::vector<CefThreadId>{TID_RENDERER});
        shared.Stop();
    }
    EngineThreadSet own(EngineThreadSet::BlockingFile::kOwnThread);
    own.BindUi();
    own.Start(nullptr);
    EXPECT_EQ(WhereItRuns(own, TID_FILE_USER_BLOCKING),
              std::vector<CefThreadId>{TID_FILE_USER_BLOCKING});
    EXPECT_EQ(WhereItRuns(own, TID_FILE_BACKGROUND), fileThreadApart);
    own.Stop();
}

TEST(EngineThreadSetTest, WorkerThreadsTakeTasksOnlyWhileTheEngineRuns) {
    EngineThreadSet threads(EngineThreadSet::BlockingFile::kShared);
    threads.BindUi();
    CefRefPtr<CefTask> task = CefCreateClosureTask([] {});
    EXPECT_FALSE(threads.PostTask(TID_UI, nullptr, 0, true));
    // Before the engine runs only the UI thread takes tasks (it runs them in its loop later).
    EXPECT_TRUE(threads.PostTask(TID_UI, task, 0, false));
    EXPECT_FALSE(threads.PostTask(TID_IO, task, 0, false));
    threads.Start(nullptr);
    EXPECT_TRUE(threads.PostTask(TID_IO, task, -5, true));  // a negative delay runs at once
    EXPECT_TRUE(threads.OnUiThread());
    EXPECT_TRUE(threads.CurrentlyOn(TID_UI));
    EXPECT_FALSE(threads.CurrentlyOn(TID_IO));
    threads.Stop();
    EXPECT_FALSE(threads.Post(TID_IO, [] {}));
    EXPECT_FALSE(threads.Post(static_cast<CefThreadId>(99), [] {}));
}
