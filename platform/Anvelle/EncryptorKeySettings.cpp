/*
 * Encrypts and decrypts with AES-256-GCM under a 32-byte key read from the network configuration.
 * SelectKeySetting has to succeed first: it fills m_sharedKey, and both cipher methods return
 * false while that key is not 32 bytes long. The caller keeps or sends the vector itself, since
 * the output holds only cipher text and tag. The cipher methods work on raw bytes; EncodeText and
 * DecodeText are a separate step.
 */
#include <openssl/evp.h>

#include <memory>

#include "Anvelle/Encryptor.h"
#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Anvelle/QXHBase64.h"

namespace {
constexpr size_t kSharedKeySize = 32;
constexpr size_t kSharedIvSize = 12;
constexpr size_t kTagSize = 16;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}
}  // namespace

bool Encryptor::SelectKeySetting(int setting) {
    // Cleared before the lookup, so a failed selection leaves no key instead of the one chosen
    // earlier.
    m_sharedKey.clear();
    std::string key;
    const std::string text = NetworkEnvironment::Inst().GetConfig().GetKeySetting(setting);
    if (text.empty() || !QXHBase64::Base64Decode(text, key) || key.size() != kSharedKeySize) {
        QX_LOG("ERROR: key setting %d is not configured or malformed", setting);
        return false;
    }
    m_sharedKey = std::move(key);
    return true;
}

size_t Encryptor::GetIvLength() const {
    return kSharedIvSize;
}

bool Encryptor::EncryptWithIv(const std::string& plain, const std::string& iv,
                              std::string& out) const {
    out.clear();
    // The caller must not use a vector twice under one key: GCM loses its protection when one
    // repeats, and nothing here remembers earlier ones.
    if (m_sharedKey.size() != kSharedKeySize || iv.size() != kSharedIvSize) return false;
    std::string sealed(plain.size() + kTagSize, '\0');
    auto* cipher = reinterpret_cast<unsigned char*>(sealed.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, total = 0;
    // The order matters: the cipher is chosen first, then its vector length, and only then are key
    // and vector loaded.
    bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kSharedIvSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(m_sharedKey), Bytes(iv)) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cipher, &len, Bytes(plain), static_cast<int>(plain.size())) ==
            1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) == 1;
    total += len;
    // The tag exists only after the final call. It goes right behind the cipher text, which in GCM
    // is as long as the plain text: 5 bytes in give 21 out.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + total) == 1;
    if (!ok) return false;
    sealed.resize(static_cast<size_t>(total) + kTagSize);
    out = std::move(sealed);
    return true;
}

bool Encryptor::DecryptWithIv(const std::string& sealed, const std::string& iv,
                              std::string& plain) const {
    plain.clear();
    if (m_sharedKey.size() != kSharedKeySize || iv.size() != kSharedIvSize ||
        sealed.size() < kTagSize)
        return false;
    const size_t cipherSize = sealed.size() - kTagSize;
    std::string result(cipherSize, '\0');
    std::string tag = sealed.substr(cipherSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, total = 0;
    bool ok = ctx &&
              EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kSharedIvSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(m_sharedKey), Bytes(iv)) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(result.data()), &len,
                                Bytes(sealed), static_cast<int>(cipherSize)) == 1;
    total = len;
    // The final call compares this tag, so it is set before it. Until that succeeds, result holds
    // unverified text and must not reach plain.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
         EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(result.data()) + total,
                             &len) == 1;
    if (!ok) return false;
    result.resize(static_cast<size_t>(total + len));
    plain = std::move(result);
    return true;
}

std::string Encryptor::EncodeText(const std::string& bytes) {
    return QXHBase64::Base64Encode(bytes);
}

bool Encryptor::DecodeText(const std::string& text, std::string& bytes) {
    return QXHBase64::Base64Decode(text, bytes);
}
