/*
 * Builds XML by joining strings. MakeSafeXML escapes plain text; the other functions here insert
 * their arguments unchanged.
 */
#include "Anvelle/XmlUtils.h"

std::string XmlUtils::GetXmlHeader(const std::string& encoding, bool standalone) {
    std::string header = "<?xml version=\"1.0\" encoding=\"";
    header += encoding.empty() ? "UTF-8" : encoding;
    header += "\"";
    if (standalone) header += " standalone=\"yes\"";
    header += "?>";
    return header;
}

std::string XmlUtils::WrapXmlBody(const std::string& body, const std::string& encoding,
                                  bool standalone) {
    // The body goes in as markup, so plain text within it must have passed through MakeSafeXML
    // before.
    return GetXmlHeader(encoding, standalone) + "\n<Body>" + body + "</Body>\n";
}

std::string XmlUtils::MakeSafeXML(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Each input character is looked at once, so the & of an inserted entity is not escaped again:
    // a<b&c becomes a&lt;b&amp;c.
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}
