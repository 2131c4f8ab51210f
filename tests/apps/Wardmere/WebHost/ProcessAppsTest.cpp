/*
 * Checks which CEF application object is created for each process type number, and how the
 * renderer's process-wide flags and a second launch are handled. The handler getters matter as
 * much as the classes, since CEF uses them to find the code for a process.
 */
#include <gtest/gtest.h>

#include "Kestwin/SimpleApp.h"
#include "apps/Wardmere/WebHost/ProcessApps.h"

#include "apps/Wardmere/Controllers/FakeStationServices.h"
#include "apps/Wardmere/WebHost/RendererHooks.h"
#include "apps/Wardmere/WebHost/VixaSimpleAppBrowser.h"

TEST(ProcessApps, EachProcessTypeGetsItsApplicationObject) {
    FakeStationServices services;
    CefRefPtr<CefApp> browser = CreateProcessApp(0, services);
    ASSERT_TRUE(browser);
    EXPECT_NE(dynamic_cast<VixaSimpleAppBrowser*>(browser.get()), nullptr);
    EXPECT_TRUE(browser->GetBrowserProcessHandler());
    EXPECT_FALSE(browser->GetRenderProcessHandler());

    CefRefPtr<CefApp> renderer = CreateProcessApp(1, services);
    ASSERT_TRUE(renderer);
    EXPECT_NE(dynamic_cast<SimpleAppRenderer*>(renderer.get()), nullptr);
    EXPECT_TRUE(renderer->GetRenderProcessHandler());
    EXPECT_FALSE(renderer->GetBrowserProcessHandler());

    EXPECT_FALSE(CreateProcessApp(2, services));  // zygote: the engine gets no application object

    // The plain base class is expected, so both derived types are ruled out by casts that must
    // fail.
    CefRefPtr<CefApp> other = CreateProcessApp(3, services);
    ASSERT_TRUE(other);
    EXPECT_NE(dynamic_cast<SimpleApp*>(other.get()), nullptr);
    EXPECT_EQ(dynamic_cast<SimpleAppBrowser*>(other.get()), nullptr);
    EXPECT_EQ(dynamic_cast<SimpleAppRenderer*>(other.get()), nullptr);
}

TEST(ProcessApps, RendererFlagsAreSetOnceAndOnlyByTheirSignal) {
    // The setters under test can only raise these globals, so the test lowers them directly to get
    // a known start.
    g_isMainBrowserRenderer = false;
    g_crashNoticeRequested = false;

    // Neither a null dictionary nor one with a different key may raise the flag.
    MarkMainBrowserRenderer(nullptr);
    CefRefPtr<CefDictionaryValue> other = CefDictionaryValue::Create();
    other->SetBool("somethingElse", true);
    MarkMainBrowserRenderer(other);
    EXPECT_FALSE(g_isMainBrowserRenderer);
    CefRefPtr<CefDictionaryValue> main = CefDictionaryValue::Create();
    main->SetBool("isMainBrowser", false);  // only the key counts
    MarkMainBrowserRenderer(main);
    EXPECT_TRUE(g_isMainBrowserRenderer);

    SetCrashNoticeRequested(false);
    EXPECT_FALSE(g_crashNoticeRequested);
    SetCrashNoticeRequested(true);
    // False after true must not lower the flag again; the first request stands.
    SetCrashNoticeRequested(false);
    EXPECT_TRUE(g_crashNoticeRequested);
}

TEST(VixaSimpleAppBrowser, RelaunchWithoutMainFrameIsStillHandled) {
    FakeStationServices services;  // no main window yet
    CefRefPtr<VixaSimpleAppBrowser> app = new VixaSimpleAppBrowser(services);
    // True tells CEF that the relaunch was dealt with, so it does not fall back on its default
    // behaviour, even with no window to show.
    EXPECT_TRUE(
        app->OnAlreadyRunningAppRelaunch(CefCommandLine::CreateCommandLine(), CefString("/")));
}
