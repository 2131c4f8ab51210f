// The healthcare-application page functions, end to end through the built-in engine.

#include <gtest/gtest.h>

#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "tests/apps/Wardmere/PageFunctions/PageFunctionEngine.h"

namespace {

using namespace page_function_testing;

class HealthcareApplicationFunctionsTest : public PageFunctionEngine {
protected:
    void TearDown() override {
        theApp.GetVuradicareAppManager()->SetCurrentIndex(-1);
        PageFunctionEngine::TearDown();
    }
};

TEST_F(HealthcareApplicationFunctionsTest, ThePageSetsTheApplicationOnShowAndAsksForSignOnUrls) {
    auto manager = theApp.GetVuradicareAppManager();
    ASSERT_TRUE(manager);
    Call("QXH_setVuradicareAppIndex", {Int(3)});
    EXPECT_EQ(manager->GetCurrentIndex(), 3);  // taken as the page gives it
    // No application at that index: the empty text.
    auto result = Call("QXH_getCaredeckOneSsoUrl", {Int(0)});
    ASSERT_TRUE(result.value && result.value->IsString());
    EXPECT_EQ(result.value->GetStringValue().ToString(), "");
    EXPECT_TRUE(browserFailures.empty());
}

}  // namespace
