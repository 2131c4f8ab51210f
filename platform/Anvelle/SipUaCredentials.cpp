/*
 * Keeps each credential in a plain and an encrypted slot and converts between them on request. The
 * public conversions pass their pair of members to the shared Encrypt or Decrypt, which build a
 * new encryptor for each non-empty text. Setting one slot leaves the other as it was, so the
 * matching conversion must be called afterwards.
 */
#include "Anvelle/SipUaCredentials.h"

#include <openssl/crypto.h>

#include "Anvelle/Encryptor.h"
#include "Anvelle/Logger.h"

namespace {
// Sub-key purpose of the SIP credentials (see Encryptor.h).
constexpr int kSipCredentialsPurpose = 9;

// Overwriting must come before clear(), which sets the size to 0. OPENSSL_cleanse is used because
// a compiler may drop a plain memset of memory that is not read again.
void Wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

// Both directions come through here, so they use the same purpose. The result may be null, which
// the callers test.
std::unique_ptr<Encryptor> MakeSipEncryptor() {
    auto encryptor = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    if (encryptor) encryptor->Configure(kSipCredentialsPurpose);
    return encryptor;
}
}  // namespace

SipUaCredentials::~SipUaCredentials() {
    Wipe(m_password);
    Wipe(m_userName);
}

bool SipUaCredentials::Encrypt(const std::string& plain, std::string& encrypted, const char* what) {
    // Emptied before plain is read, so the two arguments must be different strings.
    encrypted.clear();
    if (plain.empty()) return true;
    const auto encryptor = MakeSipEncryptor();
    if (!encryptor || !encryptor->Encrypt(plain, encrypted)) {
        encrypted.clear();
        QX_LOG("ERROR: could not encrypt the SIP %s", what);
        return false;
    }
    return true;
}

bool SipUaCredentials::Decrypt(const std::string& encrypted, std::string& plain, const char* what) {
    Wipe(plain);
    if (encrypted.empty()) return true;
    const auto encryptor = MakeSipEncryptor();
    if (!encryptor || !encryptor->Decrypt(encrypted, plain)) {
        // Removes whatever the failed call may have left, so that no unverified text is used.
        Wipe(plain);
        QX_LOG("ERROR: the stored SIP %s does not decrypt; it is dropped", what);
        return false;
    }
    return true;
}

bool SipUaCredentials::EncryptSipUsername() {
    return Encrypt(m_userName, m_encryptedUserName, "user name");
}
bool SipUaCredentials::EncryptSipPassword() {
    return Encrypt(m_password, m_encryptedPassword, "password");
}
bool SipUaCredentials::DecryptSipUsername() {
    return Decrypt(m_encryptedUserName, m_userName, "user name");
}
bool SipUaCredentials::DecryptSipPassword() {
    return Decrypt(m_encryptedPassword, m_password, "password");
}

void SipUaCredentials::Clear() {
    Wipe(m_userName);
    Wipe(m_password);
    m_encryptedUserName.clear();
    m_encryptedPassword.clear();
}
