// Start-up decisions: how long a second start waits, the robot-blocked time, the
// one-processor warning, the two stops with their boxes; the credentials dialog alone.

#include <gtest/gtest.h>

#include <ctime>

#include "Anvelle/LogCapture.h"
#include "Brisolt/RegKey.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/Foundation/UITexts.h"
#include "apps/Wardmere/Shell/StartupChecks.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/WebHost/CAuthCredentialsDialog.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "win32/MessageBox.h"
#include "win32/Window.h"

// Calls the start-up decisions directly with chosen inputs and checks the numbers, message boxes
// and log lines they give. Message boxes are recorded by a script object, so a stop can be checked
// down to its text, caption and icon. The credentials dialog runs in its real modal loop and is
// operated by a task queued beforehand. The last test writes to the registry of a fresh product
// root and reads the hang counter back.
TEST(StartupChecks, SecondStartWaitsTheRunningStationsHangAllowance) {
    struct Case {
        int hangCheckTimeoutMs;
        // The wait is made of whole 10 s checks: 59999 holds five and gives 50000, while 5000
        // holds none and is raised to 10000.
        DWORD waitMs;
    };
    // Default (-1): 21 checks of 10 s while pre-allocation may run; never under 10 s.
    for (const Case c : {Case{-1, 210000}, Case{30000, 30000}, Case{59999, 50000},
                         Case{5000, 10000}, Case{0, 10000}, Case{120000, 120000}})
        EXPECT_EQ(StartupChecks::SecondStartWaitMs(c.hangCheckTimeoutMs), c.waitMs)
            << c.hangCheckTimeoutMs;
}

TEST(StartupChecks, RobotBlockedTimeAndOneProcessorWarning) {
    // Zero and negative settings fall back to 1000. A positive one is taken as it is, even 1.
    for (auto [configured, expected] : {std::pair{0, 1000}, {-5, 1000}, {1, 1}, {250, 250}})
        EXPECT_EQ(StartupChecks::RobotBlockedMilliseconds(configured), expected);
    EXPECT_TRUE(StartupChecks::IsOneProcessorParallels(1, "Parallels Software International Inc.",
                                                       "Parallels Inc."));
    // All conditions must hold together: a second processor, a different second text or empty
    // texts each turn the warning off.
    EXPECT_FALSE(StartupChecks::IsOneProcessorParallels(2, "Parallels", "Parallels"));
    EXPECT_FALSE(StartupChecks::IsOneProcessorParallels(1, "Parallels", "Phoenix"));
    EXPECT_FALSE(StartupChecks::IsOneProcessorParallels(1, "", ""));
}

TEST(StartupChecks, StopsWithTheExactBoxes) {
    win32::MessageBoxScript boxes;
    LogCapture log;
    // A name that is present passes without a box, so the box counted below belongs to the empty
    // name.
    EXPECT_TRUE(StartupChecks::CheckSystemName("SN-1"));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_FALSE(StartupChecks::CheckSystemName(""));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(
        boxes.Calls()[0].text,
        "No system name found. Program cannot run.\nPlease make sure there is a Wardmere.ini file with a system name.");
    EXPECT_EQ(boxes.Calls()[0].caption, "Error");
    EXPECT_EQ(boxes.Calls()[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(log.Contains("Return. End due to no system name."));

    UIManager ui;
    LoadUITexts(ui);
    // The product name comes from the text table, so the captions checked below follow it when it
    // changes.
    const std::string product = ui.GetText(127);
    // The last argument chooses the box: true reports an unreachable server, false a missing
    // internet connection.
    StartupChecks::ReportNoAuthenticationMode(nullptr, ui, true);
    StartupChecks::ReportNoAuthenticationMode(nullptr, ui, false);
    const auto calls = boxes.Calls();  // a copy: the texts below refer into it
    // One box from the missing system name and one from each of the two reports.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].caption, product + " - Server Unreachable");
    EXPECT_EQ(calls[2].caption, product + " - Not Connected to the Internet");
    for (int i : {1, 2}) {
        const std::string& text = calls[i].text;
        EXPECT_EQ(calls[i].type, static_cast<UINT>(MB_ICONWARNING));
        // The closing sentence is 31 characters long with its leading space. If it is reworded,
        // this number must change with it.
        EXPECT_EQ(text.substr(text.size() - 31), " The application will now exit.");
    }
    EXPECT_NE(calls[2].text.find("You are not connected to the Internet."), std::string::npos);
    EXPECT_TRUE(log.Contains("ERROR: No Tethra."));
    EXPECT_TRUE(log.Contains("ERROR: No internet."));
    EXPECT_EQ(log.Count("Return. ERROR: End due to invalid authentication type."), 2u);
}

TEST(CredentialsDialog, SignInReturnsBothTextsCancelForgetsTheName) {
    // The queue must exist before the task is posted, because DoModal starts its loop later.
    win32::EnsureMessageQueue();
    struct Case {
        int button;
        INT_PTR result;
        std::string userName;
    };
    for (const Case& c : {Case{IDOK, IDOK, "nurse"}, Case{IDCANCEL, IDCANCEL, ""}}) {
        CAuthCredentialsDialog dialog(CAuthCredentialsDialog::IDD, nullptr);
        // DoModal does not return until the dialog closes, so the input is queued first and runs
        // inside its loop. Capturing by reference works because the dialog and the case outlive
        // that call.
        win32::PostTask(GetCurrentThreadId(), [&] {
            HWND window = dialog.GetSafeHwnd();
            ASSERT_TRUE(window);
            HWND password = GetDlgItem(window, CAuthCredentialsDialog::IDC_PASSWORD);
            EXPECT_TRUE(GetWindowLongA(password, GWL_STYLE) &
                        0x0020);  // ES_PASSWORD: no clear text
            SetWindowTextA(GetDlgItem(window, CAuthCredentialsDialog::IDC_USERNAME), "nurse");
            SetWindowTextA(password, "");
            // The name has been typed in both cases, so the empty name after Cancel shows that the
            // dialog drops it.
            SendMessageA(GetDlgItem(window, c.button), BM_CLICK, 0, 0);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.m_userName, c.userName);
        EXPECT_EQ(dialog.m_password, "");  // an empty password comes back as typed
        // The record of the open dialog window must be cleared on closing, whichever button was
        // used.
        EXPECT_EQ(CAuthCredentialsDialog::OpenDialogWindow(), nullptr);
    }
}

TEST(StartupChecks, HangsOfARunningStationAreCountedInTheRegistry) {
    // A fresh root means no earlier count exists, so the total below must be exactly 2.
    testing_support::FreshProductRoot("hang-counter");
    RegKey create;
    // The last argument creates the key. The later open leaves it out and needs the key to be
    // there.
    ASSERT_TRUE(create.Reg(QXHReg::QXHREG_VIDEO, "", KEY_ALL_ACCESS, 0, true));
    create.Close();
    const DWORD before = static_cast<DWORD>(std::time(nullptr));
    WardmereApp::LogErrorToRegistry("Hangs", "LastHangTime");
    // The second call shows that the counter is read and raised, not just set to 1.
    WardmereApp::LogErrorToRegistry("Hangs", "LastHangTime");
    RegKey key;
    ASSERT_TRUE(key.Reg(QXHReg::QXHREG_VIDEO, "", KEY_ALL_ACCESS));
    DWORD hangs = 0, when = 0;
    EXPECT_TRUE(key.GetDWORD("Hangs", hangs));
    EXPECT_TRUE(key.GetDWORD("LastHangTime", when));
    EXPECT_EQ(hangs, 2u);
    // Times are whole seconds, so a hang logged within the same second equals the starting time.
    EXPECT_GE(when, before);
}
