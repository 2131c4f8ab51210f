/*
 * Saves a user's auto-logout minutes under a temporary product root and reads them back from the
 * ini file. Names that could break the file's structure must be refused.
 */
#include <gtest/gtest.h>

#include "Brisolt/IniUtils.h"
#include "apps/Wardmere/SignIn/AutoLogoutSetting.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/support/TempProductRoot.h"
#include "win32/LockedFile.h"

TEST(AutoLogoutSettingTest, SavedUnderTheUsersSectionOnlyForSafeNames) {
    TempProductRoot root;
    ASSERT_TRUE(SaveAutoLogoutMinutes("alice", 30));
    unsigned int minutes = 0;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), "alice", "AutoLogoutTimeInMinutes",
                        &minutes, 0u, 64);
    EXPECT_EQ(minutes, 30u);

    const std::string before =
        win32::ReadWholeFile(IniUtils::IniFile::GetVIXAIniPath()).value_or("");
    for (const char* name : {"", "bob]\n[System", "x=y", "../etc"})
        EXPECT_FALSE(SaveAutoLogoutMinutes(name, 60)) << name;
    // Comparing the whole file shows that a refused name such as "x=y" leaves no partial entry
    // either.
    EXPECT_EQ(win32::ReadWholeFile(IniUtils::IniFile::GetVIXAIniPath()).value_or(""), before);
}
