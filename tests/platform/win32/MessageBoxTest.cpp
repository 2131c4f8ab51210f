#include <gtest/gtest.h>

#include "Anvelle/LogCapture.h"
#include "win32/MessageBox.h"

namespace {

TEST(MessageBoxTest, ScriptRecordsTextCaptionStyleAndAnswers) {
    win32::MessageBoxScript script;
    script.QueueAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Are you sure?", "Wardmere", MB_OKCANCEL | MB_ICONWARNING),
              IDCANCEL);
    // Queue empty: the default button answers.
    EXPECT_EQ(MessageBoxA(nullptr, "No system name found.", nullptr, MB_ICONERROR), IDOK);
    const auto calls = script.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Are you sure?");
    EXPECT_EQ(calls[0].caption, "Wardmere");
    EXPECT_EQ(calls[0].type, 0x31u);
    EXPECT_EQ(calls[1].caption, "Error");
}

TEST(MessageBoxTest, DefaultPolicyLogsAndAnswersTheDefaultButton) {
    LogCapture capture;
    EXPECT_EQ(MessageBoxA(nullptr, "Restart?", "Title", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_TRUE(capture.Contains("text=\"Restart?\""));
}

TEST(MessageBoxTest, DefaultButtonAnswers) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
        {MB_OK | MB_DEFBUTTON3, IDOK},  // no third button: the first one
        {0x50010, IDOK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::DefaultButtonAnswer(c.type), c.answer) << std::hex << c.type;
}

}  // namespace
