/*
 * Seals short texts with AES-256-GCM under a key derived from one installation key kept in a
 * private file. makeEncryptor loads that file, or creates it on first use, and hands the master
 * key to the object; Configure then derives the working key for a purpose. Encrypt and Decrypt
 * share that key and the purpose, so a text opens only under the same installation key and the
 * same purpose it was sealed with. The sealed form is the prefix followed by Base64 of IV,
 * ciphertext and tag, in that order.
 */
#include "Anvelle/Encryptor.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "Anvelle/Logger.h"
#include "Anvelle/QXHBase64.h"
#include "Anvelle/RandomBytes.h"
#include "Anvelle/SHA256.h"
#include "os/File.h"
#include "win32/ProductRoot.h"

namespace {

// The three sizes fix the stored format: a 256-bit key, and a 12-byte IV and 16-byte tag around
// the ciphertext. Changing one makes existing key files or sealed texts unreadable.
constexpr size_t KeySize = 32;
constexpr size_t IvSize = 12;
constexpr size_t TagSize = 16;
const char* const Prefix = "WMX2:";

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Gives each purpose its own key, so the master key itself never encrypts anything. The label is
// part of the derivation: altering its wording loses every text sealed before.
std::string SubKey(const std::string& master, int purpose) {
    return SHA256::CalculateHmac(master, "Wardmere encryptor purpose " + std::to_string(purpose));
}

// Authenticated with the text but not stored in it. For purpose 3 it is "WMX2:3", and Decrypt must
// rebuild the same bytes or the tag check fails.
std::string Aad(int purpose) {
    return std::string(Prefix) + std::to_string(purpose);
}

// Damaged and Missing lead to a new key; Refused stops the load and leaves the file alone.
enum class KeyFile { Usable, Missing, Damaged, Refused };

KeyFile ReadKey(const std::filesystem::path& path, std::string& key) {
    key.clear();
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in place of the key fails the regular-file
    // test below.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? KeyFile::Missing : KeyFile::Refused;
    // The mask 077 covers group and other permissions: mode 0600 passes, 0640 leaves 040 and is
    // refused.
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        QX_LOG("ERROR: installation key file %s is not a private file of this user", path.c_str());
        return KeyFile::Refused;
    }
    if (os::ReadRegularFile(path, &key, KeySize + 1) != os::ReadResult::Ok ||
        key.size() != KeySize) {
        QX_LOG("ERROR: installation key file %s is damaged", path.c_str());
        key.clear();
        return KeyFile::Damaged;
    }
    return KeyFile::Usable;
}

// A key that cannot be used is kept for inspection under another name and a fresh one is made:
// what it sealed is lost either way, and without a key no cache or credential could be saved
// again.
bool SetKeyAside(const std::filesystem::path& path) {
    const auto aside =
        path.parent_path() / (path.filename().string() + ".unusable-" +
                              std::to_string(time(nullptr)) + "-" + std::to_string(getpid()));
    // ENOENT is accepted because another process may have moved the same file already; the way is
    // clear for a new key either way.
    if (rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
        QX_LOG("ERROR: cannot set the unusable installation key %s aside: %s", path.c_str(),
               std::strerror(errno));
        return false;
    }
    QX_LOG(
        "WARNING: the unusable installation key was kept as %s; a new key is made and what the old one "
        "sealed is rebuilt",
        aside.c_str());
    return true;
}

// Makes the key file when missing. Two processes may race here: each writes its own
// temporary file and links it into place; the loser reads the winner's key.
bool LoadOrCreateKey(std::string& key) {
    const auto path = Encryptor::KeyFilePath();
    switch (ReadKey(path, key)) {
        case KeyFile::Usable:
            return true;
        case KeyFile::Refused:
            return false;
        case KeyFile::Damaged:
            if (!SetKeyAside(path)) return false;
            break;
        case KeyFile::Missing:
            break;
    }

    const auto folder = path.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Narrows the folder to its owner even if it existed before or the umask left it wider.
    chmod(folder.c_str(), 0700);
    std::string fresh;
    try {
        fresh = RandomBytes().GetBytes(KeySize);
    } catch (const std::exception&) {
        return false;
    }
    os::ReplaceOptions options;
    options.ownerOnly = true;
    const auto temp = os::WriteTemporaryBeside(path, fresh, options);
    if (temp.empty()) {
        QX_LOG("ERROR: cannot write installation key in %s: %s", folder.c_str(),
               std::strerror(errno));
        return false;
    }
    // link, not rename: a key another process made meanwhile is never replaced.
    const bool linked = link(temp.c_str(), path.c_str()) == 0;
    // Saved at once, since the unlink below may overwrite errno.
    const int linkError = errno;
    unlink(temp.c_str());
    // EEXIST means another process stored its key first, which counts as success.
    if (!linked && linkError != EEXIST) {
        QX_LOG("ERROR: cannot store installation key in %s: %s", folder.c_str(),
               std::strerror(linkError));
        return false;
    }
    // Reads the stored file instead of returning the fresh bytes, so both processes in a race end
    // up with the same key.
    return ReadKey(path, key) == KeyFile::Usable;
}

}  // namespace

std::filesystem::path Encryptor::KeyFilePath() {
    return win32::ProductRoot() / "keys" / "installation.key";
}

std::unique_ptr<Encryptor> Encryptor::makeEncryptor(EncryptionVersion version) {
    if (version != EncryptionVersion::AesGcm) {
        QX_LOG("ERROR: unsupported encryption version %d", static_cast<int>(version));
        return nullptr;
    }
    std::string key;
    if (!LoadOrCreateKey(key)) return nullptr;
    return std::unique_ptr<Encryptor>(new Encryptor(std::move(key)));
}

Encryptor::Encryptor(std::string masterKey) : m_masterKey(std::move(masterKey)) {
    // Purpose 0 is the default, so a new object has a working key before anyone calls Configure.
    Configure(0);
}

void Encryptor::Configure(int purpose) {
    m_purpose = purpose;
    // Derived from the master key each time, not from the previous subkey, so purposes can be
    // switched in any order and back again.
    m_key = SubKey(m_masterKey, purpose);
}

bool Encryptor::Encrypt(const std::string& plain, std::string& out) const {
    out.clear();
    std::string sealed;
    try {
        // A new random IV for every call: GCM loses its protection if an IV repeats under the same
        // key.
        sealed = RandomBytes().GetBytes(IvSize);
    } catch (const std::exception&) {
        return false;
    }
    // One buffer holds the whole layout. GCM ciphertext is as long as the plain text, so 5 bytes
    // of text need 12 + 5 + 16 = 33.
    sealed.resize(IvSize + plain.size() + TagSize);
    auto* iv = reinterpret_cast<unsigned char*>(sealed.data());
    auto* cipher = iv + IvSize;
    const std::string aad = Aad(m_purpose);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, total = 0;
    // The order is required by OpenSSL: cipher first, then IV length, then key and IV, then the
    // additional data (null output), then the text. The chain stops at the first failure.
    bool ok = ctx &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, IvSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                                 reinterpret_cast<const unsigned char*>(m_key.data()), iv) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                                reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), cipher, &len,
                                reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1;
    // Holds the length from the text update, which overwrote the one from the additional data.
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) == 1;
    total += len;
    // The tag exists only after the final call; it is written right behind the ciphertext.
    ok = ok && static_cast<size_t>(total) == plain.size() &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, cipher + total) == 1;
    if (!ok) {
        QX_LOG("%s", "ERROR: encryption failed");
        return false;
    }
    out = Prefix + QXHBase64::Base64Encode(sealed);
    return true;
}

bool Encryptor::Decrypt(const std::string& encrypted, std::string& plain) const {
    plain.clear();
    const size_t prefixLength = std::strlen(Prefix);
    std::string sealed;
    // The least valid size is 28 bytes, an empty text with only IV and tag; the check also keeps
    // the subtraction for cipherSize from wrapping around.
    if (encrypted.compare(0, prefixLength, Prefix) != 0 ||
        !QXHBase64::Base64Decode(encrypted.substr(prefixLength), sealed) ||
        sealed.size() < IvSize + TagSize) {
        QX_LOG("%s", "ERROR: decryption failed: not an encrypted text");
        return false;
    }
    const auto* iv = reinterpret_cast<const unsigned char*>(sealed.data());
    const auto* cipher = iv + IvSize;
    const size_t cipherSize = sealed.size() - IvSize - TagSize;
    std::string out(cipherSize, '\0');
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    std::string tag = sealed.substr(IvSize + cipherSize);
    const std::string aad = Aad(m_purpose);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, IvSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(m_key.data()), iv) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), outBytes, &len, cipher, static_cast<int>(cipherSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1;
    int finalLen = 0;
    // This is where the tag is checked. Until it succeeds the bytes in out are unverified, so
    // plain stays empty on failure and is filled only afterwards.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), outBytes + len, &finalLen) == 1;
    if (!ok) {
        QX_LOG("%s", "ERROR: decryption failed: the text was changed or made under another key");
        return false;
    }
    plain.swap(out);
    return true;
}

bool Encryptor::EnterpriseAuthorizationDecrypt(const std::string& encrypted,
                                               std::string& plain) const {
    // Uses the purpose currently configured, like any other decryption.
    return Decrypt(encrypted, plain);
}
