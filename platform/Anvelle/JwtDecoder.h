#pragma once
// Reads claims from a JSON web token (header.payload.signature, Base64URL parts). Only the
// payload is decoded: the token comes from the identity provider over its own TLS channel
// and the provider and the fleet service check its signature, not this reader.

#include <optional>
#include <string>

namespace Json {
class Value;
}

class JwtDecoder {
public:
    explicit JwtDecoder(const std::string& token);

    bool IsValid() const { return m_valid; }
    // The "sub" claim (the user's id) and the "preferred_username" claim, when present as text.
    std::optional<std::string> GetSubClaim() const { return GetClaim("sub"); }
    std::optional<std::string> GetPreferredUsernameClaim() const {
        return GetClaim("preferred_username");
    }
    std::optional<std::string> GetClaim(const std::string& name) const;

private:
    bool m_valid = false;
    std::string m_payload;  // the payload's JSON text
};
