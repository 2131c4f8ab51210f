// The controllers act on the station services the controller table was handed, not on the
// running application.

#include "tests/apps/Wardmere/Controllers/ControllerTestFixture.h"
#include "tests/apps/Wardmere/Controllers/FakeStationServices.h"

namespace {

class StationServicesTest : public ControllerTest {
protected:
    // The table is assigned after the base SetUp, so whatever the base left there is replaced by
    // one built over services.
    void SetUp() override {
        ControllerTest::SetUp();
        table = BuildControllerTable(services, nullptr,
                                     std::make_shared<VIXAPostAuthenticationCommandMgr>(),
                                     theApp.GetSessionEnvironment());
    }
    // Handed to BuildControllerTable and also read directly by the test, so a POST is checked on
    // the object itself as well as through its GET route.
    FakeStationServices services;
};

// The application's own values are taken first and compared last, so a write that went to theApp
// instead of the fake would show as a difference.
TEST_F(StationServicesTest, RoutesReadAndChangeTheHandedServicesOnly) {
    const int appMinutes = theApp.GetAutoLogoutMinutes();
    const bool appVariant = theApp.IsThemeOverrideSet();

    EXPECT_EQ(CallText("POST", "app/user-settings/general-application-theme-variant",
                       R"({"themeVariant": true})"),
              "true");
    EXPECT_EQ(services.themeVariant, 1);
    EXPECT_EQ(CallText("GET", "app/user-settings/general-application-theme-variant"),
              "{\n\t\"themeVariant\" : true\n}");

    EXPECT_EQ(CallText("POST", "app/user-settings/general-auto-logout-time",
                       R"({"autoLogoutTime": "30"})"),
              "true");
    // The page sends the string "30", the service holds the number 30, and the GET route turns it
    // back into a string.
    EXPECT_EQ(services.autoLogoutMinutes, 30);
    EXPECT_EQ(CallText("GET", "app/user-settings/general-auto-logout-time"),
              "{\n\t\"autoLogoutTime\" : \"30\"\n}");

    EXPECT_EQ(CallText("POST", "app/aux-camera/ptz-toggle-night-mode", R"({"enabled": true})"),
              "true");
    // ASSERT stops the test before actions[0] is read from an empty list.
    ASSERT_EQ(services.actions.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(services.actions[0].rfind("ptz ", 0), 0u) << services.actions[0];
    // Without a main window the close is refused, whatever the application has.
    EXPECT_EQ(CallText("POST", "app/app-controls/close-application"), "false");

    EXPECT_EQ(theApp.GetAutoLogoutMinutes(), appMinutes);
    EXPECT_EQ(theApp.IsThemeOverrideSet(), appVariant);
}

}  // namespace
