/*
 * Parses query text into a sorted map of decoded parameters and writes the map back as encoded
 * text. The constructor cuts out the query, splits it into pairs and decodes each side before
 * storing it through Set; ToString encodes again on the way out. Because the map holds plain text,
 * callers pass and receive unescaped values.
 */
#include "shared/portable/lib/Url/UrlQuery.h"

#include <vector>

#include "Anvelle/StringUtils.h"

namespace {
const std::string kQueryStart = "?";
const std::string kParamSeparator = "&";
const std::string kKeyValueSeparator = "=";

// Upper-case hexadecimal digits only: "%2f" is deliberately left undecoded.
int UpperHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsUnreserved(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '!':
        case '~':
        case '*':
        case '\'':
        case '(':
        case ')':
        case ',':
            return true;
        default:
            return false;
    }
}
}  // namespace

std::string UrlDecode(const std::string& text) {
    std::string out = text;
    if (out.size() <= 2) return out;
    // Adding 2 to pos, rather than subtracting it from the size, cannot wrap as the text shrinks.
    // After a replacement pos moves past the new byte, so "%2541" becomes "%41" and not "A".
    for (size_t pos = 0; pos + 2 < out.size(); ++pos) {
        if (out[pos] != '%') continue;
        const int high = UpperHexValue(out[pos + 1]);
        const int low = UpperHexValue(out[pos + 2]);
        if (high < 0 || low < 0) continue;
        out.replace(pos, 3, 1, static_cast<char>(high * 16 + low));
    }
    return out;
}

std::string UrlEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // Plain char may be signed; without the cast, a byte above 0x7F could give a negative
        // index into kHex. A blank (0x20) becomes "%20".
        const auto byte = static_cast<unsigned char>(ch);
        if (IsUnreserved(byte)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

// Splitting comes before decoding, so an escaped "&" or "=" stays part of its value. Only the
// first "=" divides a piece: "a=b=c" gives "a" the value "b=c". Pieces without "=" or with an
// empty key are dropped, and for a repeated key the last value stays.
UrlQuery::UrlQuery(const std::string& urlOrQuery) {
    std::vector<std::string> pieces;
    StringUtils::Split(GetQueryPart(urlOrQuery), kParamSeparator, pieces, 0);
    for (const std::string& piece : pieces) {
        const size_t eq = piece.find(kKeyValueSeparator);
        if (eq == std::string::npos) continue;
        const std::string key = DecodeComponent(piece.substr(0, eq));
        const std::string value = DecodeComponent(piece.substr(eq + kKeyValueSeparator.size()));
        if (!key.empty()) Set(key, value);
    }
}

void UrlQuery::Set(const std::string& key, const std::string& value) {
    if (key.empty()) return;
    m_params[key] = value;
}

// On a shared key the value from other wins.
void UrlQuery::SetAll(const UrlQuery& other) {
    for (const auto& [key, value] : other.m_params) Set(key, value);
}

// A key with an empty value gives a pointer to an empty string, so null means absent only.
std::unique_ptr<std::string> UrlQuery::Get(const std::string& key) const {
    const auto it = m_params.find(key);
    if (it == m_params.end()) return nullptr;
    return std::make_unique<std::string>(it->second);
}

void UrlQuery::Remove(const std::string& key) {
    m_params.erase(key);
}

std::string UrlQuery::ToString() const {
    std::string out;
    for (const auto& [key, value] : m_params) {
        out += EncodeComponent(key);
        out += kKeyValueSeparator;
        out += EncodeComponent(value);
        out += kParamSeparator;
    }
    // Removes the separator after the last pair; one pop_back suffices because the separator is a
    // single character.
    if (!out.empty()) out.pop_back();
    return out;
}

// A query already in url is replaced, not extended: "u?a=1" with the parameter b=2 gives "u?b=2".
std::string UrlQuery::AppendToUrl(const std::string& url) const {
    return GetBasePart(url) + kQueryStart + ToString();
}

// Without a "?" the whole text counts as the query, which lets a bare form body be parsed.
std::string UrlQuery::GetQueryPart(const std::string& url) {
    const size_t at = url.find(kQueryStart);
    return at == std::string::npos ? url : url.substr(at + kQueryStart.size());
}

std::string UrlQuery::GetBasePart(const std::string& url) {
    const size_t at = url.find(kQueryStart);
    return at == std::string::npos ? url : url.substr(0, at);
}

std::string UrlQuery::EncodeComponent(const std::string& text) {
    return text.empty() ? std::string() : UrlEncode(text);
}

std::string UrlQuery::DecodeComponent(const std::string& text) {
    if (text.empty()) return std::string();
    std::string spaced = text;
    // Must precede UrlDecode, or a "+" decoded from "%2B" would turn into a blank too: "a%2Bb+c"
    // has to give "a+b c".
    StringUtils::GlobalReplace(spaced, "+", " ");
    return UrlDecode(spaced);
}
