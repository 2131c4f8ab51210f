// The client handler's callbacks as Chromium delivers them: each row of the one table makes a page
// or a person do what should reach one callback (a navigation, a failed load, a server's
// challenge, an untrusted certificate, a download, a framed page's popup, a link opened in a new
// tab, keys, the context menu, a drag, a crashed renderer, a closed browser), and the test fails
// for every callback that never came. The client answers as the station's does, and each row
// checks that the answer held where the page would show it.
//
// OnSelectClientCertificate has no row: Chromium never asks over DevTools. A server that asks
// for a client certificate gets none from it (Chromium's certificate store, in a home folder of
// its own beside its profile, holds none, so it answers the request itself with no certificate),
// which is the station's own answer; the load then fails with ERR_BAD_SSL_CLIENT_AUTH_CERT when
// the server insists, and nothing else is reported.

#include "tests/platform/chromium/BrowserCallbacksFixture.h"

namespace browser_callbacks {

TEST_F(BrowserCallbacksTest, EveryCallbackOfTheTableIsDeliveredOnChromium) {
    struct Row {
        const char* callback;
        std::string expected;  // a part of the detail the callback must have heard
        std::function<void()> trigger;
        std::function<void()> check = [] {};  // the client's answer held
    };
    const fs::path dropped = m_downloads / "dropped.txt";
    std::ofstream(dropped) << "a file from the desktop";
    const std::string refused = "http://127.0.0.1:" + std::to_string(m_closedPort) + "/idp";
    const std::string inputPage = "https://app.test/simple.html?input";
    const std::vector<Row> kRows = {
        {"OnBeforeBrowse", "/page", [&] { Load(m_pages.Url("/page")); }},
        {"OnLoadEnd", "200 " + m_pages.Url("/page"), [] {}},
        {"OnLoadError", std::to_string(ERR_CONNECTION_REFUSED) + " " + refused,
         [&] { Load(refused); }},
        {"GetAuthCredentials", "127.0.0.1:", [&] { Load(m_pages.Url("/auth")); }},
        {"OnCertificateError", std::to_string(ERR_CERT_AUTHORITY_INVALID) + " " + m_untrusted.Url(),
         [&] { Load(m_untrusted.Url()); }},
        {"CanDownload", "data:image/jpeg;base64",
         [&] { Load(m_pages.Url("/download?name=snap.jpg")); }},
        {"OnBeforeDownload", "snap.jpg", [] {}},
        {"OnDownloadUpdated", "snap.jpg " + (m_downloads / "snap.jpg").string(), [] {}},
        {"OnBeforePopup", "/page framed",
         [&] {
             Load(m_pages.Url("/framing"));
             ASSERT_TRUE(m_harness.PumpUntil([&] { return !Session("/opener").empty(); }));
             Json::Value params;
             params["expression"] = "window.open('" + m_pages.Url("/page") + "')";
             params["userGesture"] = true;
             // Not waited for: window.open returns once the client has decided, on this thread.
             m_harness.Engine()->Pipe().Send("Runtime.evaluate", params, Session("/opener"));
         }},
        {"OnOpenURLFromTab", m_pages.Url("/page?tab-refused") + " 4 gesture",
         [&] {
             Load(m_pages.Url("/links"));
             ASSERT_TRUE(WaitFor("OnLoadEnd", "/links"));
             Click(20, 20, 2);
         },
         [&] { EXPECT_EQ(Heard("OnBeforePopup").find("tab-refused"), std::string::npos); }},
        // Keys, menus and drags count from a document the engine serves (a station's own).
        {"OnKeyEvent", "121 down",
         [&] {
             Load(inputPage);
             ASSERT_TRUE(WaitFor("OnLoadEnd", inputPage));
             Input("Page.bringToFront", Json::objectValue);
             Seen();
             Press(121, "F10");
             Press(18, "Alt", 1);
             Press(120, "F9");
         },
         [&] {
             ASSERT_TRUE(WaitFor("OnKeyEvent", "120 up"));
             EXPECT_EQ(Seen(), "keydown:120");  // F10 and Alt never reached the page
         }},
        {"OnBeforeContextMenu", "3,3 3 left",
         [&] {
             for (const Json::Value& mouse : testing_support::MouseClick(3, 3, "right")) {
                 Input("Input.dispatchMouseEvent", mouse);
             }
         },
         [&] {
             EXPECT_EQ(Seen(), "contextmenu:0");
             // The menu shown offers what the client left: never Back or Forward.
             EXPECT_EQ(Eval("(document.querySelector('wardmere-menu') || {getAttribute: String})"
                            ".getAttribute('commands')")
                           .asString(),
                       "102 131");
         }},
        // Chromium names no file of a drag before its drop: the client hears that a file comes.
        {"OnDragEnter", "file",
         [&] {
             for (const Json::Value& drag : testing_support::FileDragEvents(dropped))
                 Input("Input.dispatchDragEvent", drag);
         },
         [&] {
             EXPECT_EQ(Seen(), "");  // refused: the page saw nothing of it
             EXPECT_EQ(m_browser->GetMainFrame()->GetURL().ToString(), inputPage);
         }},
        {"OnRenderProcessTerminated", std::to_string(TS_PROCESS_CRASHED),
         [&] { m_harness.Engine()->Pipe().Send("Page.crash", Json::Value(), MainSession()); }},
        {"OnBeforeClose", std::to_string(m_browser->GetIdentifier()),
         [&] { m_browser->GetHost()->CloseBrowser(true); }},
    };
    std::vector<std::string> missing;
    for (const Row& row : kRows) {
        row.trigger();
        SCOPED_TRACE(row.callback);
        if (!WaitFor(row.callback, row.expected))
            missing.push_back(std::string(row.callback) + " (heard: " + Heard(row.callback) + ")");
        else
            row.check();
    }
    for (const auto& callback : missing) ADD_FAILURE() << "not delivered: " << callback;
}

TEST_F(BrowserCallbacksTest, RefusedNavigationsCertificatesAndDownloadsLeaveNothingBehind) {
    // A navigation the client cancels never reaches the server, and is no load error.
    Load(m_pages.Url("/page?cancel-me"));
    ASSERT_TRUE(WaitFor("OnBeforeBrowse", "cancel-me"));
    ASSERT_TRUE(m_harness.PumpUntil([&] { return !m_browser->IsLoading(); }));
    EXPECT_EQ(Heard("OnLoadError"), "");

    // An untrusted certificate: refused, nothing of the page is asked for, and the load fails
    // with the certificate's error (no warning page to click through).
    Load(m_untrusted.Url());
    ASSERT_TRUE(WaitFor("OnLoadError", std::to_string(ERR_CERT_AUTHORITY_INVALID)));
    EXPECT_EQ(m_untrusted.Requests(), 0);
    EXPECT_EQ(Heard("OnCertificateError"),
              std::to_string(ERR_CERT_AUTHORITY_INVALID) + " " + m_untrusted.Url() + "\n");

    // A server's challenge: the credentials go to it once, and its second refusal is the page.
    Load(m_pages.Url("/auth"));
    ASSERT_TRUE(WaitFor("OnLoadEnd", "401 "));
    EXPECT_EQ(Heard("GetAuthCredentials").find(m_pages.Url("/auth") + " 127.0.0.1:"), 0u)
        << Heard("GetAuthCredentials");
    EXPECT_NE(Heard("GetAuthCredentials").find(" ward basic"), std::string::npos);
    const auto tries = m_pages.AuthTries();
    ASSERT_GE(tries.size(), 2u);
    EXPECT_EQ(tries[0], "");
    EXPECT_EQ(tries[1], "Basic bnVyc2U6d3Jvbmc=");  // nurse:wrong

    // A link to open in a new tab: refused, nothing opens and the page stays; allowed, the
    // tab opens as a popup of the page, which the life-span handler decides on.
    Load(m_pages.Url("/links"));
    ASSERT_TRUE(WaitFor("OnLoadEnd", "/links"));
    Click(20, 20, 2);
    ASSERT_TRUE(WaitFor("OnOpenURLFromTab", "tab-refused 4 gesture"));
    Click(20, 120, 8, "middle");
    ASSERT_TRUE(WaitFor("OnOpenURLFromTab", "allow-tab 3 gesture"));
    ASSERT_TRUE(WaitFor("OnBeforePopup", m_pages.Url("/page?allow-tab") + " 3"));
    EXPECT_EQ(Heard("OnBeforePopup").find("tab-refused"), std::string::npos);
    EXPECT_EQ(m_browser->GetMainFrame()->GetURL().ToString(), m_pages.Url("/links"));

    // A download the client continues lands where it said, once; one it refuses nowhere.
    Load(m_pages.Url("/download?name=kept.jpg"));
    ASSERT_TRUE(WaitFor("OnDownloadUpdated", "kept.jpg"));
    Load(m_pages.Url("/download?name=refused.jpg"));
    ASSERT_TRUE(WaitFor("OnBeforeDownload", "refused.jpg"));
    Load(m_pages.Url("/page?done"));
    ASSERT_TRUE(WaitFor("OnLoadEnd", "done"));
    std::string bytes;
    ASSERT_TRUE(QXHBase64::Base64Decode(kJpegBase64, bytes));
    EXPECT_EQ(testing_support::ReadFile((m_downloads / "kept.jpg").string()), bytes);
    EXPECT_EQ(m_client->heard.Of("OnDownloadUpdated").size(), 1u) << Heard("OnDownloadUpdated");
    EXPECT_FALSE(fs::exists(m_downloads / "refused.jpg"));
    // The engine's own folder keeps nothing of either.
    EXPECT_TRUE(m_harness.PumpUntil([&] {
        return fs::is_empty(chromium_engine::DownloadFolder({}));
    })) << chromium_engine::DownloadFolder({});
}

TEST_F(BrowserCallbacksTest, ScriptForAFramesNewDocumentRunsOnceItsContextIsThere) {
    // The client's script at each load start reaches a frame of the page's own process too,
    // whose document's context Chromium reports only after the document itself.
    Load(m_pages.Url("/framing-same"));
    ASSERT_TRUE(WaitFor("OnLoadEnd", "/framing-same"));
    EXPECT_TRUE(m_harness.PumpUntil([&] {
        return Eval("frames[0] && frames[0].wmLoadStarts").asInt() == 1;
    })) << Eval("frames[0] && String(frames[0].wmLoadStarts)");
    EXPECT_EQ(Eval("window.wmLoadStarts").asInt(), 1);
    EXPECT_EQ(Eval("frames[0].location.search").asString(), "?inner");
}

}  // namespace browser_callbacks
