#pragma once
// A certificate made for one run, for a loopback HTTPS server: a P-256 key and a self-signed
// certificate for 127.0.0.1 (or the name a test server plays), and the SHA-256 hash of its public
// key (SPKI, base64) that Chromium is told to trust (--ignore-certificate-errors-spki-list) and
// nothing else. A test server whose clients take the certificate as their one trusted authority
// marks it as an authority.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>

namespace chromium_engine {

class LoopbackCertificate {
public:
    // subjectAltName as OpenSSL's configuration writes it: "IP:127.0.0.1", "DNS:host".
    explicit LoopbackCertificate(const std::string& commonName = "127.0.0.1",
                                 const std::string& subjectAltName = "IP:127.0.0.1",
                                 bool authority = false)
        : m_key(EVP_EC_gen("P-256")), m_cert(X509_new()) {
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 24 * 3600);
        X509_set_pubkey(m_cert, m_key);
        X509_NAME* name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                   -1, 0);
        X509_set_issuer_name(m_cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_cert, m_cert, nullptr, nullptr, 0);
        AddExtension(context, NID_subject_alt_name, subjectAltName);
        if (authority) AddExtension(context, NID_basic_constraints, "critical,CA:TRUE");
        X509_sign(m_cert, m_key, EVP_sha256());
    }
    ~LoopbackCertificate() {
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
    }
    LoopbackCertificate(const LoopbackCertificate&) = delete;
    LoopbackCertificate& operator=(const LoopbackCertificate&) = delete;

    X509* Cert() const { return m_cert; }
    EVP_PKEY* Key() const { return m_key; }
    // Base64 of SHA-256 over the DER public key.
    std::string SpkiHash() const {
        unsigned char* der = nullptr;
        const int length = i2d_PUBKEY(m_key, &der);
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(der, static_cast<size_t>(length), digest);
        OPENSSL_free(der);
        unsigned char text[64] = {};
        EVP_EncodeBlock(text, digest, SHA256_DIGEST_LENGTH);
        return reinterpret_cast<const char*>(text);
    }

    // The certificate and the key as PEM files, for servers that read them from files.
    bool WritePem(const std::string& certPath, const std::string& keyPath) const {
        FILE* certFile = std::fopen(certPath.c_str(), "w");
        FILE* keyFile = std::fopen(keyPath.c_str(), "w");
        const bool written =
            certFile && keyFile && PEM_write_X509(certFile, m_cert) == 1 &&
            PEM_write_PrivateKey(keyFile, m_key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (certFile) std::fclose(certFile);
        if (keyFile) std::fclose(keyFile);
        return written;
    }

private:
    void AddExtension(X509V3_CTX& context, int nid, const std::string& value) {
        if (X509_EXTENSION* extension =
                X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str())) {
            X509_add_ext(m_cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
    }

    EVP_PKEY* m_key;
    X509* m_cert;
};

}  // namespace chromium_engine
