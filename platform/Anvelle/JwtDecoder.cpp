/*
 * Cuts the middle part out of a three-part token and decodes it once in the constructor; GetClaim
 * then parses that JSON anew on each call. A valid decoder only means the payload decoded, so text
 * that is not a JSON object shows up later as a missing claim.
 */
#include "Anvelle/JwtDecoder.h"

#include <json/json.h>

#include <sstream>

#include "Anvelle/QXHBase64.h"

JwtDecoder::JwtDecoder(const std::string& token) {
    const size_t first = token.find('.');
    if (first == std::string::npos) return;
    const size_t second = token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) return;
    std::string payload = token.substr(first + 1, second - first - 1);
    // Some providers pad their Base64URL parts; the padding carries nothing.
    while (!payload.empty() && payload.back() == '=') payload.pop_back();
    std::string json;
    if (payload.empty() || !QXHBase64::Base64URLDecode(payload, json)) return;
    m_payload = std::move(json);
    m_valid = true;
}

std::optional<std::string> JwtDecoder::GetClaim(const std::string& name) const {
    if (!m_valid) return std::nullopt;
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream in(m_payload);
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject())
        return std::nullopt;
    // A missing name yields a null value here, so it ends as nullopt just like a number or list.
    const Json::Value& claim = root[name];
    if (!claim.isString()) return std::nullopt;
    return claim.asString();
}
