#pragma once
// Helpers for XML written by hand.

#include <string>

class XmlUtils {
public:
    // The XML declaration: version 1.0 with the given encoding ("UTF-8" when empty), and
    // standalone="yes" when standalone is set.
    static std::string GetXmlHeader(const std::string& encoding, bool standalone);
    // text with & < > " ' replaced by their entities, so it can stand as element text or
    // attribute value.
    static std::string MakeSafeXML(const std::string& text);
    // A whole document around body: the declaration of GetXmlHeader(encoding, standalone),
    // then body inside one outer element "Body", so a body of several elements still parses.
    // "<name>" and "</name>".
    static std::string TagOpen(const std::string& name) { return "<" + name + ">"; }
    static std::string TagClose(const std::string& name) { return "</" + name + ">"; }
    static std::string WrapXmlBody(const std::string& body, const std::string& encoding,
                                   bool standalone);
};
