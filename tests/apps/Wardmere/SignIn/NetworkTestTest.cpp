/*
 * Runs the network test object and the network status observer against the simulated SIP library
 * and checks what the main browser's page gets to see. Results come back in two ways: as page
 * events, caught by a recorder that must be listening beforehand, and as script calls, read back
 * from the frame's list of scripts run. The fixture empties that list before each test, so an
 * empty list means that nothing was reported.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Anvelle/Verify.h"
#include "Gallwent/GallwentTestControl.h"
#include "Kestwin/PageEventRecorder.h"
#include "apps/Wardmere/SignIn/NetworkTest.h"
#include "tests/apps/Wardmere/PageFunctions/PageFunctionEngine.h"
#include "tests/support/Deadline.h"

namespace {

using cef_engine::TestSurface;
using page_function_testing::PageFunctionEngine;

class NetworkTestTest : public PageFunctionEngine {
protected:
    void SetUp() override {
        PageFunctionEngine::SetUp();
        GallwentTestControl::Reset();
        TestSurface::ClearScripts(browser->GetMainFrame());
    }
    // Only the code of each script is kept, in the order they ran, so whole lists can be compared.
    std::vector<std::string> Scripts() {
        std::vector<std::string> codes;
        for (const auto& record : TestSurface::ScriptsRun(browser->GetMainFrame()))
            codes.push_back(record.code);
        return codes;
    }
};

TEST_F(NetworkTestTest, TheOutcomeOfTheLatestTestReachesThePage) {
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    NetworkTest test;
    test.StartTest(true);  // from the sign-in page: reported to the fleet service, no page test
    // The second start replaces the first, and the outcome below belongs to it. Only this one, not
    // started from the sign-in page, raises the page event.
    test.StartTest(false);
    ASSERT_TRUE(page.WaitFor(1));
    EXPECT_EQ(page.Events()[0].path, "/video/tokbox/precall_test/start");
    EXPECT_EQ(page.Events()[0].json,
              R"({"connectOnly":true,"reportToFMS":false,"saveResult":true})");

    TestResults results;
    results.tests = {{true, 10, 20}, {true, 30, 40}};
    results.further1 = true;
    results.further3 = true;
    ASSERT_TRUE(GallwentTestControl::CompleteNetworkTest(results));
    // The outcome is handed on by the SIP library's thread, which does not wake the pump: look
    // every 10 ms.
    testing_support::WaitUntil([&] { return !Scripts().empty(); }, std::chrono::seconds(5),
                               page_function_testing::Pump);
    EXPECT_EQ(Scripts(),
              std::vector<std::string>{"onNetworkTestCompleted(true, true, false, true)"});
}

TEST_F(NetworkTestTest, APageCompletionBeforeAnyTestOnlyReports) {
    std::vector<std::string> checks;
    // The observer writes to a local list, so the previous one must be back in place before the
    // test returns.
    auto previous = Anvelle::SetVerifyObserver(
        [&](const Anvelle::VerifyReport& r) { checks.push_back(r.condition); });
    NetworkTest test;
    test.OnTestCompleted();
    test.OnTokBoxServerUpdated();
    Anvelle::SetVerifyObserver(previous);
    // One report for each of the two calls: both stop at the missing analyzer, and no script
    // reaches the page.
    EXPECT_EQ(checks, (std::vector<std::string>{"m_spNetworkAnalyzer", "m_spNetworkAnalyzer"}));
    TestSurface::Flush();
    EXPECT_TRUE(Scripts().empty());
}

TEST_F(NetworkTestTest, ThePublicAddressFollowsTheNetworkStatus) {
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    // Has to exist before the status changes, since it is what passes the change on. The second of
    // the two addresses is the one reported as public.
    NetworkStatusInfoObserver observer;
    GallwentTestControl::SetNetworkStatus({"10.0.0.5", "203.0.113.7"});
    ASSERT_TRUE(page.WaitFor(1));
    EXPECT_EQ(page.Events()[0].path, "/segment/update_public_ip");
    EXPECT_EQ(page.Events()[0].json, R"({"publicIpAddress":"203.0.113.7"})");
}

}  // namespace
