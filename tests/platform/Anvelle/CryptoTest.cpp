/*
 * Checks the building blocks for stored secrets, from Base64, SHA-256 and random bytes up to the
 * encryptor that seals text under an installation key. The lower tests compare against fixed
 * vectors, while the encryptor tests make an encryptor, configure it with a purpose number, seal a
 * text and open it again. What encryptors share is the key file under the current product root:
 * two made under one root open each other's texts if their purpose numbers agree. Each encryptor
 * test therefore runs under a temporary root of its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "Anvelle/Encryptor.h"
#include "Anvelle/LogCapture.h"
#include "Anvelle/QXHBase64.h"
#include "Anvelle/RandomBytes.h"
#include "Anvelle/SHA256.h"
#include "support/TempProductRoot.h"

namespace fs = std::filesystem;

namespace {

// Turns raw digest bytes into lower-case hex, high half first: 0xba gives 11 and 10, hence "ba".
// The loop variable is unsigned because a signed char of 0x80 or more would become a negative
// index into digits.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class EncryptorTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so no test meets a key file that
    // another one damaged or exposed.
    TempProductRoot m_root;
};

}  // namespace

TEST(Base64, KnownVectorsBothAlphabets) {
    // The last case tells the alphabets apart: fb ff fe splits into the six-bit values 62, 63, 63,
    // 62, which are "+//+" in one and "-__-" in the other. The URL form also drops the padding.
    const struct {
        std::string bytes, standard, url;
    } cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {std::string("\xfb\xff\xfe", 3), "+//+", "-__-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QXHBase64::Base64Encode(c.bytes), c.standard);
        EXPECT_EQ(QXHBase64::Base64URLEncode(c.bytes), c.url);
        std::string back;
        EXPECT_TRUE(QXHBase64::Base64Decode(c.standard, back));
        EXPECT_EQ(back, c.bytes);
        EXPECT_TRUE(QXHBase64::Base64URLDecode(c.url, back));
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(Base64, RefusesDamagedText) {
    // "Zh==" has valid characters and length, but 'h' is 33, binary 100001, and its low four bits
    // lie beyond the single byte. Accepting it would give "f" a second spelling besides "Zg==".
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v\n", "Zm 9", "Zh==", "-__-", "Zm9*"}) {
        std::string out = "x";
        EXPECT_FALSE(QXHBase64::Base64Decode(bad, out)) << bad;
        // The output starts as "x", so this shows that a refused decode clears it and leaves no
        // old or partial result.
        EXPECT_TRUE(out.empty());
    }
    std::string out;
    // A single character carries six bits, too few for a byte. Padding and the standard alphabet's
    // own characters are refused here, so each decoder takes just its own form.
    for (const char* bad : {"Z", "Zg==", "+//+", "Zh"})
        EXPECT_FALSE(QXHBase64::Base64URLDecode(bad, out)) << bad;
}

TEST(SHA256, KnownDigestAndHmac) {
    EXPECT_EQ(Hex(SHA256::CalculateDigest("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 4231 test case 2.
    EXPECT_EQ(Hex(SHA256::CalculateHmac("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(RandomBytes, FreshBytesDiffer) {
    RandomBytes source;
    const std::string a = source.GetBytes(32), b = source.GetBytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

TEST_F(EncryptorTest, EncryptorRoundTripIsTextSafeAndKeyFileIsPrivate) {
    auto encryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    ASSERT_TRUE(encryptor);
    encryptor->Configure(1);
    // The line feed, the 0x01 and the 0xff, which is not valid UTF-8, make sure that sealing copes
    // with more than plain text.
    const std::string plain = "<users><user><username>alice</username></user></users>\n\x01\xff";
    std::string sealed, back;
    ASSERT_TRUE(encryptor->Encrypt(plain, sealed));
    // regex_match has to cover the whole string, so a line break or raw byte anywhere after the
    // prefix fails.
    EXPECT_TRUE(std::regex_match(sealed, std::regex("WMX2:[A-Za-z0-9+/=]+")));
    EXPECT_EQ(sealed.find("alice"), std::string::npos);
    ASSERT_TRUE(encryptor->Decrypt(sealed, back));
    EXPECT_EQ(back, plain);

    // Same plain text twice gives different texts (fresh IV).
    std::string again;
    ASSERT_TRUE(encryptor->Encrypt(plain, again));
    EXPECT_NE(again, sealed);

    // The mask 0777 drops the file type bits from st_mode and leaves the permissions: owner only,
    // for the key file and for its directory.
    struct stat st {};
    ASSERT_EQ(stat(Encryptor::KeyFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(Encryptor::KeyFilePath().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second encryptor of the same installation reads the same key.
    auto other = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    other->Configure(1);
    ASSERT_TRUE(other->Decrypt(sealed, back));
    EXPECT_EQ(back, plain);
}

TEST_F(EncryptorTest, EncryptorRefusesTamperedTruncatedForeignAndOtherPurpose) {
    auto encryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    encryptor->Configure(1);
    std::string sealed, out;
    ASSERT_TRUE(encryptor->Encrypt("secret token", sealed));

    // Index 10 lies behind the five-character prefix, and the replacement is again a Base64
    // character, so the refusal has to come from the cipher's authentication and not from the
    // decoding. Cutting four characters likewise removes one whole Base64 group.
    std::string tampered = sealed;
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    std::string truncated = sealed.substr(0, sealed.size() - 4);
    for (const std::string& bad : {tampered, truncated, std::string("plain text"), std::string()}) {
        out = "x";
        EXPECT_FALSE(encryptor->Decrypt(bad, out));
        EXPECT_TRUE(out.empty());
    }

    // The key file is the same as for the first encryptor; the purpose number alone keeps this one
    // from opening the text.
    auto otherPurpose = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    otherPurpose->Configure(5);
    EXPECT_FALSE(otherPurpose->Decrypt(sealed, out));

    // Another installation: another product root, another key.
    TempProductRoot otherRoot;
    auto foreign = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    ASSERT_TRUE(foreign);
    foreign->Configure(1);
    EXPECT_FALSE(foreign->Decrypt(sealed, out));
}

TEST_F(EncryptorTest, EncryptorRefusesUnknownVersionAndExposedKeyFile) {
    EXPECT_FALSE(Encryptor::makeEncryptor(static_cast<EncryptionVersion>(1)));
    // This call makes sure the key file exists before its mode is widened to let group and others
    // read it.
    ASSERT_TRUE(Encryptor::makeEncryptor(EncryptionVersion::AesGcm));
    chmod(Encryptor::KeyFilePath().c_str(), 0644);
    EXPECT_FALSE(Encryptor::makeEncryptor(EncryptionVersion::AesGcm));
}

// A cut or overlong key is set aside (kept, renamed) and replaced, so later saves work again.
TEST_F(EncryptorTest, DamagedKeyIsKeptAsideAndReplaced) {
    for (const std::string& damaged : {std::string("short"), std::string(33, 'k'), std::string()}) {
        // Each pass first needs a usable key in place, which is then overwritten with 5, 33 or 0
        // bytes.
        ASSERT_TRUE(Encryptor::makeEncryptor(EncryptionVersion::AesGcm));
        std::ofstream(Encryptor::KeyFilePath(), std::ios::trunc) << damaged;
        LogCapture log;
        auto encryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
        ASSERT_TRUE(encryptor) << damaged.size();
        std::string sealed, plain;
        ASSERT_TRUE(encryptor->Encrypt("secret", sealed));
        // A separate encryptor opens the text, which shows that the replacement key was written to
        // disk and not just held in memory.
        ASSERT_TRUE(Encryptor::makeEncryptor(EncryptionVersion::AesGcm)->Decrypt(sealed, plain));
        EXPECT_EQ(plain, "secret");
        EXPECT_TRUE(log.Contains("the unusable installation key was kept as"));
        // Files kept by earlier passes are still in the directory, so one file with exactly this
        // pass's bytes is enough. The rfind call at position 0 tests for the name prefix.
        bool kept = false;
        for (const auto& entry : fs::directory_iterator(Encryptor::KeyFilePath().parent_path())) {
            if (entry.path().filename().string().rfind("installation.key.unusable-", 0) != 0)
                continue;
            std::ifstream in(entry.path());
            kept = kept || std::string(std::istreambuf_iterator<char>(in), {}) == damaged;
        }
        EXPECT_TRUE(kept) << damaged.size();
    }
}
