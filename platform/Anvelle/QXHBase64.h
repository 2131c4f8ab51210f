#pragma once
// Base64 (RFC 4648 §4, padded) and Base64URL (§5, unpadded as RFC 7636 appendix A uses it).
// Decoders are strict: any character outside the alphabet, a bad length or bad padding is
// refused, so a damaged text never decodes to something else.

#include <string>

class QXHBase64 {
public:
    static std::string Base64Encode(const std::string& bytes);
    static bool Base64Decode(const std::string& text, std::string& bytes);

    static std::string Base64URLEncode(const std::string& bytes);
    static bool Base64URLDecode(const std::string& text, std::string& bytes);
};
