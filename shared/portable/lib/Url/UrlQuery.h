#pragma once
// The parameters of a URL query, held decoded and in byte order of their keys, and the
// percent-encoding both ways. Used to build OAuth2 URLs and form bodies and to read the
// parameters of URLs requested through the custom schemes.

#include <map>
#include <memory>
#include <string>

// Decodes "%XX" escapes with upper-case hex digits, left to right; anything else stays as is
// (lower-case escapes, a lone "%", a short escape at the end). A produced byte is never
// decoded again. Works on bytes.
std::string UrlDecode(const std::string& text);
// Writes every byte other than ASCII letters, digits and - _ . ! ~ * ' ( ) , as "%XX" with
// upper-case hex digits ("+" becomes "%2B").
std::string UrlEncode(const std::string& text);

class UrlQuery {
public:
    // Parameters of the text after the first "?" (the whole text when there is none).
    explicit UrlQuery(const std::string& urlOrQuery = std::string());

    // Nothing for an empty key; otherwise sets or replaces the key's value.
    void Set(const std::string& key, const std::string& value);
    void SetAll(const UrlQuery& other);
    // A copy of the value, or null when the key is absent.
    std::unique_ptr<std::string> Get(const std::string& key) const;
    void Remove(const std::string& key);

    // "k1=v1&k2=v2" in key order, both sides encoded; empty for no parameters.
    std::string ToString() const;
    // The base part of url, "?", then ToString() (so an empty query still adds "?").
    std::string AppendToUrl(const std::string& url) const;

    static std::string GetQueryPart(const std::string& url);
    static std::string GetBasePart(const std::string& url);
    static std::string EncodeComponent(const std::string& text);
    // "+" becomes a blank first, then the percent escapes are decoded.
    static std::string DecodeComponent(const std::string& text);

    const std::map<std::string, std::string>& Parameters() const { return m_params; }

private:
    std::map<std::string, std::string> m_params;
};
