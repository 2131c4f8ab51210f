#pragma once
// A page with the station's 200 functions on its window, run by the built-in engine. The
// browser side plays the main frame: each arriving call is recorded (name and typed items)
// and, unless deferred, its browser body runs on the UI thread; an exception out of a body is
// caught and recorded as the main frame would log it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "Kestwin/CefSimpleHandler.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/PageCallMessage.h"
#include "Kestwin/SimpleApp.h"
#include "Lorrimer/ClientApp.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "apps/Wardmere/Core/PageFunctionTable.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "cef/CefTask.h"
#include "cef/EngineTestSurface.h"
#include "tests/support/PageCallPage.h"

namespace page_function_testing {

using cef_engine::TestSurface;

struct ArrivedCall {
    std::string name;
    std::vector<std::string> args;  // as the framework carries them (reply channel included)
    CefRefPtr<CefListValue> Items() const { return PageCallMessage::ItemsOf(args); }
};

// The renderer's window binding as the station's binder will do it: a fresh object per call,
// an exception reports the call as not handled.
class TestBinder : public CefV8Handler {
public:
    bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString& exception) override {
        QXH_Function* function = QXHFunctionFactory::createQXHFunction(name.ToString(), arguments);
        if (!function) return false;
        bool handled = true;
        try {
            retval =
                function->ExecuteInRendererProcess(CefV8Context::GetCurrentContext()->GetFrame());
        } catch (const std::exception& e) {
            exception = e.what();
            handled = false;
        }
        delete function;
        return handled;
    }
    IMPLEMENT_REFCOUNTING(TestBinder);
};

class PageFunctionEngine : public ::testing::Test, protected PageCallPage {
protected:
    void SetUp() override {
        QXHFunctionFactory::map.clear();
        ClearBrowserBodies();
        station_composition::RegisterPageFunctions(theApp);
        ASSERT_NO_FATAL_FAILURE(StartPage(
            "page_function_tests",
            [](CefRefPtr<CefV8Value> window) {
                CefRefPtr<TestBinder> binder = new TestBinder();
                for (const std::string& name : PageFunctionNames())
                    window->SetValue(name, CefV8Value::CreateFunction(name, binder),
                                     V8_PROPERTY_ATTRIBUTE_NONE);
            },
            [this](const std::string& name, const std::vector<std::string>& callArgs) {
                arrived.push_back({name, callArgs});
                if (!defer) RunBrowserSide(arrived.back());
            }));
    }
    void TearDown() override {
        StopPage();
        QXHFunctionFactory::map.clear();
        ClearBrowserBodies();
    }

    // The main frame's part of a call: run the browser body; log an exception out of it.
    void RunBrowserSide(const ArrivedCall& call) {
        QXH_Function* function = QXHFunctionFactory::createQXHFunction(call.name, call.args);
        ASSERT_NE(function, nullptr) << call.name;
        try {
            function->ExecuteInBrowserProcess();
        } catch (const std::exception& e) {
            browserFailures.push_back(e.what());
        }
        delete function;
    }

    cef_engine::CallResult Call(const std::string& name, const CefV8ValueList& arguments = {}) {
        auto result = TestSurface::CallWindowFunction(browser->GetMainFrame(), name, arguments);
        EXPECT_TRUE(result.found) << name << ": " << result.failure;
        TestSurface::Flush();
        return result;
    }

    bool defer = false;
    std::vector<ArrivedCall> arrived;
    std::vector<std::string> browserFailures;
};

// The pause of a bounded wait (testing_support::WaitUntil) on the UI thread: keeps the UI work
// running, for what another thread changes without waking the pump.
inline void Pump(std::chrono::milliseconds interval) {
    cef_engine::TestSurface::PumpUntil([] { return false; }, interval);
}

inline CefRefPtr<CefV8Value> Str(const std::string& s) {
    return CefV8Value::CreateString(s);
}
inline CefRefPtr<CefV8Value> Int(int i) {
    return CefV8Value::CreateInt(i);
}
inline CefRefPtr<CefV8Value> Bool(bool b) {
    return CefV8Value::CreateBool(b);
}
inline CefRefPtr<CefV8Value> Dbl(double d) {
    return CefV8Value::CreateDouble(d);
}

}  // namespace page_function_testing
