/*
 * Converts between bytes and the two Base64 alphabets, with OpenSSL's block functions doing the
 * coding and the checks around them making decoding strict. The URL forms translate characters and
 * padding and then go through the standard forms, so the rules there apply to both. A decoder
 * clears its output first and fills it on success alone, so a false result leaves it empty.
 */
#include "Anvelle/QXHBase64.h"

#include <openssl/evp.h>

namespace {

bool IsStandardChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

std::string QXHBase64::Base64Encode(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends: 4 bytes need 8 + 1. The resize drops that NUL.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

bool QXHBase64::Base64Decode(const std::string& text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            // Padding only in the last two places, and nothing but padding after it.
            if (i + 2 < text.size()) return false;
            ++padding;
        } else if (padding > 0 || !IsStandardChar(c)) {
            return false;
        }
    }
    if (text.empty()) return true;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    // EVP_DecodeBlock counts padding as zero bytes: "QQ==" gives 3, and taking off the 2 of
    // padding leaves 1 byte.
    if (n < 0 || static_cast<size_t>(n) < padding) return false;
    out.resize(static_cast<size_t>(n) - padding);
    // Canonical form only: the unused bits of the last group must be zero.
    if (Base64Encode(out) != text) return false;
    bytes.swap(out);
    return true;
}

std::string QXHBase64::Base64URLEncode(const std::string& bytes) {
    std::string text = Base64Encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return text;
}

bool QXHBase64::Base64URLDecode(const std::string& text, std::string& bytes) {
    bytes.clear();
    // One leftover byte takes two characters and two take three, so a remainder of 1 cannot come
    // from whole bytes.
    if (text.size() % 4 == 1) return false;
    std::string standard;
    standard.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '+' || c == '/' || c == '=') return false;
        standard.push_back(c == '-' ? '+' : c == '_' ? '/' : c);
    }
    while (standard.size() % 4 != 0) standard.push_back('=');
    return Base64Decode(standard, bytes);
}
