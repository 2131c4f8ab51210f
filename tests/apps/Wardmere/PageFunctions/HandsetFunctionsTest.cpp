/*
 * Checks the browser body registered for QXH_toggleHandset, first with no handset tab and then
 * with one. The body is looked up once and called directly; it reaches the tab through the lookup
 * set with SetHandsetTabLookup, and the scripts the tab sends to its page are collected in a
 * vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/GeneratedPageFunctions.h"
#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/Panels/HandsetTabLookup.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/Stethoscope/HandsetState.h"
#include "apps/Wardmere/Stethoscope/StethoscopeState.h"

TEST(HandsetFunctionsTest, ToggleHandsetPressesTheButtonOfTheHandsetTab) {
    AddAudioVideoBrowserBodies(theApp);
    const BrowserBody body = FindBrowserBody("QXH_toggleHandset");
    ASSERT_NE(body, nullptr);
    QXH_toggleHandset call;

    LogCapture log;
    body(call);  // no panel: nothing to press
    EXPECT_EQ(log.Count("no handset tab"), 1u);

    std::vector<std::string> calls;
    HandsetDialog::Links links;
    links.page.pageCall = [&](const std::string& script) {
        calls.push_back(script);
        return true;
    };
    HandsetDialog tab(std::make_shared<HandsetState>(), std::make_shared<StethoscopeState>(),
                      nullptr, links);
    SetHandsetTabLookup([&] { return &tab; });
    body(call);
    // The lookup captures the local tab by reference, so it is cleared before the tab goes out of
    // scope.
    SetHandsetTabLookup(nullptr);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "$('#handsetbutton').prop('disabled', true).addClass('disabled')");
}
