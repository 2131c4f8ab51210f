#pragma once
// Authenticated encryption of small texts (AES-256-GCM, OpenSSL) under this installation's
// key. The key is 32 random bytes made on first use and kept in a user-only file (0600, in a
// 0700 folder) under the product root, never beside the data it protects. Each purpose
// (Configure) derives its own sub-key, so a text encrypted for one purpose does not decrypt
// under another. Output is text-safe: a version prefix and Base64 of IV, cipher text and tag.
// A text that was changed, cut short, or made under another installation's key fails to
// decrypt; nothing partial is returned.
//
// Purposes in use: 1 the login cache, 5 enterprise authorization values, 9 SIP credentials.

#include <filesystem>
#include <memory>
#include <string>

enum class EncryptionVersion : int {
    AesGcm = 2,
};

class Encryptor {
public:
    // Null (logged) for an unknown version or when the installation key cannot be read or
    // made.
    static std::unique_ptr<Encryptor> makeEncryptor(EncryptionVersion version);

    // The installation key file: <product root>/keys/installation.key.
    static std::filesystem::path KeyFilePath();

    void Configure(int purpose);
    int GetPurpose() const { return m_purpose; }

    // Both leave out empty and return false on failure.
    bool Encrypt(const std::string& plain, std::string& out) const;
    bool Decrypt(const std::string& encrypted, std::string& plain) const;
    // Values the fleet service hands out for enterprise sign-in, sealed the same way.
    bool EnterpriseAuthorizationDecrypt(const std::string& encrypted, std::string& plain) const;

    // ---- Keys shared with a service (EncryptorKeySettings.cpp) ----
    // Selects a key that this installation shares with a service, read from the network-
    // environment configuration ("keySettings": {"3": "<Base64 of 32 bytes>"}); no key is
    // compiled in. False (logged, nothing selected) when the setting is missing or malformed.
    // Setting 3: the legacy clinical-applications single sign-on.
    bool SelectKeySetting(int setting);
    size_t GetIvLength() const;
    // AES-256-GCM under the selected shared key with the caller's vector: cipher text followed
    // by the 16-byte tag. False without a selected key or for a vector of the wrong length.
    bool EncryptWithIv(const std::string& plain, const std::string& iv, std::string& out) const;
    bool DecryptWithIv(const std::string& sealed, const std::string& iv, std::string& plain) const;
    // The text form of bytes exchanged with the service (standard Base64).
    static std::string EncodeText(const std::string& bytes);
    static bool DecodeText(const std::string& text, std::string& bytes);

private:
    explicit Encryptor(std::string masterKey);

    std::string m_masterKey;  // 32 bytes; set once at construction
    std::string m_key;        // sub-key of m_purpose
    int m_purpose = 0;
    std::string m_sharedKey;  // of the selected key setting; empty when none
};
