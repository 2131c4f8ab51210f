/*
 * Checks the settings-line readers, program start, the support chat and user settings, and
 * bringing a window to the front. The two readers work as a pair on one cursor: each moves it past
 * what it has read, so the next call continues from there.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Cindral/QxUtil.h"
#include "win32/Window.h"

namespace {

// A settings line is read as a name word, then a quoted value.
TEST(QxUtil, ReadsNameThenQuotedValue) {
    const char* cursor = "  mostRecentUser \"dr. o'neil\" trailing";
    char name[32], value[32];
    ASSERT_TRUE(QxUtil::parseStringValue(cursor, name, sizeof name));
    EXPECT_STREQ(name, "mostRecentUser");
    // The cursor now stands on the blank before the opening quote, which this call skips. The
    // apostrophe is ordinary text, and the cursor ends just behind the closing quote.
    ASSERT_TRUE(QxUtil::parseQuotedStringValue(cursor, value, sizeof value));
    EXPECT_STREQ(value, "dr. o'neil");
    EXPECT_STREQ(cursor, " trailing");
}

// Callers compare the word without checking the result: a failed read must not leave the
// buffer's earlier content behind.
TEST(QxUtil, FailedReadsEmptyTheBuffer) {
    char out[16];
    std::strcpy(out, "stale");
    const char* blank = " \t ";
    EXPECT_FALSE(QxUtil::parseStringValue(blank, out, sizeof out));
    EXPECT_STREQ(out, "");

    std::strcpy(out, "stale");
    const char* unquoted = " value";
    EXPECT_FALSE(QxUtil::parseQuotedStringValue(unquoted, out, sizeof out));
    EXPECT_STREQ(out, "");
}

TEST(QxUtil, CutsToTheBuffer) {
    const char* cursor = "abcdefgh \"0123456789\"";
    char out[5];
    // Five bytes hold four characters and the terminator. The rest of the word is still consumed;
    // otherwise the quoted read below would start at "efgh" and fail.
    ASSERT_TRUE(QxUtil::parseStringValue(cursor, out, sizeof out));
    EXPECT_STREQ(out, "abcd");
    ASSERT_TRUE(QxUtil::parseQuotedStringValue(cursor, out, sizeof out));
    EXPECT_STREQ(out, "0123");
    EXPECT_STREQ(cursor, "");
}

}  // namespace

#include "Brisolt/IniUtils.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/TempProductRoot.h"
#include "win32/Process.h"

namespace {

TEST(QxUtilRunProcess, StartsTheNamedProgram) {
    HANDLE process = nullptr;
    // The quoted part must arrive as one argument. Split at its blank, it would make sh run a bare
    // exit and return 0 instead of 3.
    ASSERT_TRUE(QxUtil::runProcess("sh -c \"exit 3\"", nullptr, 0, 1, &process));
    // The exit code is final only once the process has ended, so the wait comes first. The handle
    // belongs to the caller, who closes it below.
    ASSERT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 3u);
    CloseHandle(process);
    // A Windows tool does not exist here: refused, not pretended.
    EXPECT_FALSE(QxUtil::runProcess("control.exe netconnections", nullptr, 0, 1, nullptr));
    EXPECT_FALSE(QxUtil::runProcess("", nullptr, 0, 1, nullptr));
}

// The support chats are provisioned in the main INI file; the station may still set them.
TEST(QxHelmsteadConfigSupport, TheChatsFollowTheProvisionedSetting) {
    TempProductRoot root;
    QxHelmsteadConfig config;
    EXPECT_FALSE(config.AllowLiveHelp());
    EXPECT_FALSE(config.AllowLiveChat());
    ASSERT_TRUE(
        IniUtils::WriteValue(IniUtils::IniFile::GetVIXAIniPath(), "System", "AllowLiveChat", true));
    // The file was written after the config object had already answered false, so that earlier
    // answer must not have been kept. The live help setting has its own key and stays off.
    EXPECT_TRUE(config.AllowLiveChat());
    EXPECT_FALSE(config.AllowLiveHelp());
    config.SetAllowLiveChat(false);
    EXPECT_FALSE(config.AllowLiveChat()) << "a value set overrides the file";
}

TEST(QxHelmsteadConfigUser, NamesOfTheSignedInUser) {
    QxHelmsteadConfig config;
    config.SetFMS2Username("bob");
    config.SetUserDisplayName("Dr. Bob");
    EXPECT_EQ(config.GetFMS2Username(), "bob");
    EXPECT_EQ(config.GetUserDisplayName(), "Dr. Bob");
}

}  // namespace

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(QxUtil, StealFocusBringsUpAShownWindowOnly) {
    WNDCLASSA wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "StealFocusTest";
    RegisterClassA(&wc);
    HWND first = CreateWindowA("StealFocusTest", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    HWND second = CreateWindowA("StealFocusTest", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    ShowWindow(second, SW_MINIMIZE);
    EXPECT_TRUE(QxUtil::StealFocus(first, 0));
    EXPECT_EQ(GetForegroundWindow(), first);
    // The second window is minimized, so the call must fail and leave the first one in the
    // foreground. A null handle is refused as well.
    EXPECT_FALSE(QxUtil::StealFocus(second, 0));
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_FALSE(QxUtil::StealFocus(nullptr, 0));
    DestroyWindow(second);
    DestroyWindow(first);
}

}  // namespace
