#pragma once
// The SIP user name and password of the signed-in user. They are stored only encrypted
// (AES-256-GCM under this installation's key, purpose "SIP credentials", text-safe output);
// the plain texts live in memory and are never logged.

#include <string>

class SipUaCredentials {
public:
    SipUaCredentials() = default;
    SipUaCredentials(const SipUaCredentials&) = default;
    SipUaCredentials& operator=(const SipUaCredentials&) = default;
    virtual ~SipUaCredentials();

    void SetSipUsername(const std::string& userName) { m_userName = userName; }
    void SetSipPassword(const std::string& password) { m_password = password; }
    const std::string& GetSipUsername() const { return m_userName; }
    const std::string& GetSipPassword() const { return m_password; }

    // Encrypt the plain text into the encrypted slot. An empty text gives an empty slot.
    // False (slot emptied, logged) when encryption is not possible.
    bool EncryptSipUsername();
    bool EncryptSipPassword();
    const std::string& GetSipEncryptedUsername() const { return m_encryptedUserName; }
    const std::string& GetSipEncryptedPassword() const { return m_encryptedPassword; }

    void SetSipEncryptedUsername(const std::string& text) { m_encryptedUserName = text; }
    void SetSipEncryptedPassword(const std::string& text) { m_encryptedPassword = text; }
    // Decrypt the encrypted slot into the plain text. An empty slot gives an empty text. A text
    // that does not decrypt (other installation, changed, not ours) leaves the plain text empty,
    // is logged without its content, and gives false.
    bool DecryptSipUsername();
    bool DecryptSipPassword();

    // Empties plain and encrypted texts (plain memory is overwritten first).
    void Clear();

private:
    static bool Encrypt(const std::string& plain, std::string& encrypted, const char* what);
    static bool Decrypt(const std::string& encrypted, std::string& plain, const char* what);

    std::string m_userName;
    std::string m_password;
    std::string m_encryptedUserName;
    std::string m_encryptedPassword;
};
