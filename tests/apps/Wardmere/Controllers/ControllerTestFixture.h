/*
 * Each test gets a new fixture object, so the root and the table are rebuilt every time, while
 * SetUp and TearDown reset the static state that outlives them, held by GallwentTestControl and
 * UiDispatcher. Call looks a full URL up in the table and invokes the handler directly on the
 * test's thread, so exceptions from a handler reach the test; CallText reduces the reply to its
 * body. A derived fixture that overrides SetUp or TearDown has to call the base version too.
 */
#pragma once
// Runs routes of the station's controller table the way the REST handler does (match, then
// the handler with the request), under a fresh product root.

#include <gtest/gtest.h>

#include <string>

#include "Gallwent/GallwentTestControl.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Controllers/ControllerTable.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"
#include "tests/apps/Wardmere/RestTestRoot.h"
#include "win32/Sync.h"

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        UiDispatcher::SetUiThread(GetCurrentThreadId());
    }
    void TearDown() override {
        UiDispatcher::SetMainWindow(nullptr);
        UiDispatcher::SetUiThread(0);
        GallwentTestControl::Reset();
    }

    Response Call(const std::string& method, const std::string& pathAndQuery,
                  const std::string& body = "") {
        const std::string url = "https://vixa/" + pathAndQuery;
        const auto match = table->match(url, method, "https://vixa");
        // An unknown route throws instead of giving an empty Response, so a misspelt path cannot
        // pass a test that expects an empty body.
        if (!match) throw std::runtime_error("no route for " + method + " " + pathAndQuery);
        return match->handler(
            Request{match->params, std::vector<std::uint8_t>(body.begin(), body.end()), url});
    }
    static std::string Text(const Response& response) {
        return std::string(response.body.begin(), response.body.end());
    }
    std::string CallText(const std::string& method, const std::string& pathAndQuery,
                         const std::string& body = "") {
        return Text(Call(method, pathAndQuery, body));
    }

    // Declared before the table because members are initialised in this order and destroyed in
    // reverse: the root exists while the table is built and outlives it.
    RestTestRoot root;
    std::shared_ptr<RouteTable> table =
        BuildControllerTable(theApp, nullptr, std::make_shared<VIXAPostAuthenticationCommandMgr>(),
                             theApp.GetSessionEnvironment());
};
