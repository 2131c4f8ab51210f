#include "Anvelle/SipUaCredentials.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "Anvelle/LogCapture.h"
#include "support/TempProductRoot.h"

namespace {

class SipUaCredentialsTest : public ::testing::Test {
protected:
    TempProductRoot m_root;
};

TEST_F(SipUaCredentialsTest, EncryptedTextsAreTextSafeAndDecryptBack) {
    SipUaCredentials original;
    original.SetSipUsername("sip-user-17");
    original.SetSipPassword("p\xC3\xA4ss \"<word>\"\n");
    ASSERT_TRUE(original.EncryptSipUsername());
    ASSERT_TRUE(original.EncryptSipPassword());
    for (const std::string& text :
         {original.GetSipEncryptedUsername(), original.GetSipEncryptedPassword()}) {
        ASSERT_FALSE(text.empty());
        for (const char c : text)
            EXPECT_TRUE(c > 0x20 && c < 0x7F && c != '<' && c != '&' && c != '"') << text;
    }
    EXPECT_EQ(original.GetSipEncryptedPassword().find("word"), std::string::npos);

    SipUaCredentials restored;
    restored.SetSipEncryptedUsername(original.GetSipEncryptedUsername());
    restored.SetSipEncryptedPassword(original.GetSipEncryptedPassword());
    EXPECT_TRUE(restored.DecryptSipUsername());
    EXPECT_TRUE(restored.DecryptSipPassword());
    EXPECT_EQ(restored.GetSipUsername(), "sip-user-17");
    EXPECT_EQ(restored.GetSipPassword(), "p\xC3\xA4ss \"<word>\"\n");
}

TEST_F(SipUaCredentialsTest, EmptyStaysEmptyBothWays) {
    SipUaCredentials creds;
    EXPECT_TRUE(creds.EncryptSipPassword());
    EXPECT_EQ(creds.GetSipEncryptedPassword(), "");
    creds.SetSipPassword("stale");
    EXPECT_TRUE(creds.DecryptSipPassword());
    EXPECT_EQ(creds.GetSipPassword(), "");
}

TEST_F(SipUaCredentialsTest, UndecryptableTextLeavesNoCredentialAndLogsNoSecret) {
    SipUaCredentials creds;
    creds.SetSipPassword("hunter2-secret");
    ASSERT_TRUE(creds.EncryptSipPassword());
    std::string changed = creds.GetSipEncryptedPassword();
    changed.back() = changed.back() == 'A' ? 'B' : 'A';

    LogCapture log;
    for (const std::string& bad :
         {changed, std::string("not encrypted"), std::string("hunter2-secret")}) {
        SipUaCredentials target;
        target.SetSipPassword("previous");
        target.SetSipEncryptedPassword(bad);
        EXPECT_FALSE(target.DecryptSipPassword()) << bad;
        EXPECT_EQ(target.GetSipPassword(), "");
    }
    EXPECT_EQ(log.Count("SIP password does not decrypt"), 3u);
    for (const std::string& line : log.Texts())
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

}  // namespace
