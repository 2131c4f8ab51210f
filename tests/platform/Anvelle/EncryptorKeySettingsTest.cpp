/*
 * Checks encryption under a key that comes from the configuration file instead of the
 * installation's own key file. Each test writes the setting under a temporary product root, makes
 * an encryptor, selects the setting by number and then seals or opens with a vector given by the
 * caller. A setting that cannot be used leaves the encryptor without a key for these calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Anvelle/Encryptor.h"
#include "Anvelle/QXHBase64.h"
#include "support/TempProductRoot.h"

namespace {

// Replaces the whole file on each call. The value goes into the JSON unescaped, so it must not
// contain quotes or backslashes.
void WriteKeySetting(const std::filesystem::path& root, const std::string& value) {
    std::filesystem::create_directories(root / "config");
    std::ofstream(root / "config" / "NetworkEnvironment.json")
        << R"({"services": [], "keySettings": {"3": ")" << value << R"("}})";
}

}  // namespace

// Both ends of a single sign-on hold the configured key: what one seals with a vector the other
// opens with the same vector; another vector or a changed byte does not open.
TEST(EncryptorKeySettings, SealsWithTheConfiguredSharedKey) {
    TempProductRoot root;
    WriteKeySetting(root.Path(), QXHBase64::Base64Encode(std::string(32, '\x11')));
    auto encryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    ASSERT_TRUE(encryptor);
    ASSERT_TRUE(encryptor->SelectKeySetting(3));
    const std::string iv(encryptor->GetIvLength(), '\x01');
    std::string sealed, plain;
    ASSERT_TRUE(encryptor->EncryptWithIv("{\"auth\":1}", iv, sealed));
    ASSERT_TRUE(encryptor->DecryptWithIv(sealed, iv, plain));
    EXPECT_EQ(plain, "{\"auth\":1}");
    EXPECT_FALSE(encryptor->DecryptWithIv(sealed, std::string(iv.size(), '\x02'), plain));
    // Flips the lowest bit of the first byte; the right vector is used again, so the changed byte
    // alone causes the refusal.
    sealed[0] = static_cast<char>(sealed[0] ^ 1);
    EXPECT_FALSE(encryptor->DecryptWithIv(sealed, iv, plain));
    EXPECT_FALSE(encryptor->EncryptWithIv("x", "short", sealed));
}

TEST(EncryptorKeySettings, AMissingOrMalformedKeySelectsNothing) {
    TempProductRoot root;
    // The middle value is well-formed Base64, but its 16 characters without padding give 12 bytes
    // and not the 32 of the key used above.
    for (const std::string value : {"", "bm90LTMyLWJ5dGVz", "!!"}) {
        WriteKeySetting(root.Path(), value);
        auto encryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
        ASSERT_TRUE(encryptor);
        EXPECT_FALSE(encryptor->SelectKeySetting(3)) << value;
        std::string sealed;
        // Twelve bytes is the usual vector length for GCM, so the refusal is due to the unselected
        // key and not to the vector.
        EXPECT_FALSE(encryptor->EncryptWithIv("x", std::string(12, '\0'), sealed));
    }
}
