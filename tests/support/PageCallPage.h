#pragma once
// The built-in engine started for a page-call test, with one browser on an empty page
// (https://vixa/index.html) made the station's primary browser: the renderer's window gets
// its page functions from `bind` (as the station's binder does it), and each call that reaches
// the browser side is handed to `arrived` on the UI thread, with its name and items as the
// framework carries them. A test fixture derives from it beside ::testing::Test; StartPage
// runs from SetUp (ASSERT_NO_FATAL_FAILURE) and StopPage from TearDown.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Kestwin/CefSimpleHandler.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/SimpleApp.h"
#include "Lorrimer/QXH_Function.h"
#include "cef/Cef.h"
#include "cef/EngineTestSurface.h"
#include "tests/support/EmptyPage.h"

class PageCallPage {
protected:
    using Bind = std::function<void(CefRefPtr<CefV8Value> window)>;
    using Arrived =
        std::function<void(const std::string& name, const std::vector<std::string>& items)>;

    void StartPage(std::string program, Bind bind, Arrived arrived) {
        CefSetRendererAppFactory([bind]() -> CefRefPtr<CefApp> {
            CefRefPtr<SimpleAppRenderer> app = new SimpleAppRenderer(
                &EventHandlerImpl::OnRendererMessageReceive, nullptr, nullptr);
            app->SetBrowserBridgeCallback(bind);
            return app;
        });
        m_program = std::move(program);
        m_argv[0] = m_program.data();
        CefMainArgs args(1, m_argv);
        ASSERT_EQ(CefExecuteProcess(args, nullptr, nullptr), -1);
        ASSERT_TRUE(CefInitialize(args, CefSettings(), nullptr, nullptr));
        ASSERT_TRUE(CefRegisterSchemeHandlerFactory("https", "vixa", new EmptyPageFactory()));
        handler = new CefSimpleHandler(
            [arrived](const std::string* name, const std::vector<std::string>* items) {
                // The framework hands the browser side its own copies to free.
                arrived(*name, *items);
                delete name;
                delete items;
            });
        browser = cef_engine::TestSurface::CreateBrowser(handler, "https://vixa/index.html");
        ASSERT_TRUE(browser);
        SetGlobalPrimaryBrowser(browser);
    }

    // Ends the engine; a reply timeout a test shortened is put back.
    void StopPage() {
        SetGlobalPrimaryBrowser(nullptr);
        QXH_Function::SetReplyTimeout(std::chrono::seconds(60));
        browser = nullptr;
        handler = nullptr;
        CefShutdown();
        CefSetRendererAppFactory({});
    }

    CefRefPtr<CefSimpleHandler> handler;
    CefRefPtr<CefBrowser> browser;

private:
    std::string m_program;
    char* m_argv[2] = {nullptr, nullptr};  // the engine may keep the arguments it started with
};
