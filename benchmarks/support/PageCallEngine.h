#pragma once
// The built-in engine on a UI thread of its own, running its message loop, with one browser on
// an empty page: each page call that reaches the browser side runs its browser body there, as
// the station's main frame does. The benchmark's thread plays the renderer's script thread
// (the renderer bodies run on it against Frame()). Register the page functions the benchmark
// calls before making it; one per benchmark binary.

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Kestwin/CefSimpleHandler.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "cef/Cef.h"
#include "cef/CefTask.h"
#include "cef/EngineTestSurface.h"
#include "tests/support/EmptyPage.h"

namespace bench {

class PageCallEngine {
public:
    explicit PageCallEngine(std::string program) : m_program(std::move(program)) {
        std::promise<CefRefPtr<CefFrame>> ready;
        auto frame = ready.get_future();
        m_thread = std::thread([this, &ready] {
            m_argv[0] = m_program.data();
            CefMainArgs args(1, m_argv);
            CefExecuteProcess(args, nullptr, nullptr);
            CefInitialize(args, CefSettings(), nullptr, nullptr);
            CefRegisterSchemeHandlerFactory("https", "vixa", new EmptyPageFactory());
            CefRefPtr<CefSimpleHandler> handler = new CefSimpleHandler(
                [](const std::string* function, const std::vector<std::string>* items) {
                    // The main frame's part: the browser body runs here, on the UI thread.
                    if (QXH_Function* call =
                            QXHFunctionFactory::createQXHFunction(*function, *items)) {
                        call->ExecuteInBrowserProcess();
                        delete call;
                    }
                    delete function;
                    delete items;
                });
            CefRefPtr<CefBrowser> browser =
                cef_engine::TestSurface::CreateBrowser(handler, "https://vixa/index.html");
            ready.set_value(browser ? browser->GetMainFrame() : nullptr);
            CefRunMessageLoop();
            browser = nullptr;
            handler = nullptr;
            CefShutdown();
        });
        m_frame = frame.get();
    }
    ~PageCallEngine() {
        CefPostTask(TID_UI, CefCreateClosureTask([] { CefQuitMessageLoop(); }));
        m_thread.join();
    }
    PageCallEngine(const PageCallEngine&) = delete;
    PageCallEngine& operator=(const PageCallEngine&) = delete;

    // The browser's main frame; null when the engine did not start.
    CefRefPtr<CefFrame> Frame() { return m_frame; }

private:
    std::string m_program;
    char* m_argv[2] = {nullptr, nullptr};  // the engine may keep the arguments it started with
    std::thread m_thread;
    CefRefPtr<CefFrame> m_frame;
};

}  // namespace bench
