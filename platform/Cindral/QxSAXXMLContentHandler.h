#pragma once
// Base of the SAX content handlers that read server answers: the parser calls the handler's
// operations in document order. QxSAXXMLContentHandler::Parse drives a handler over a text.

#include <map>
#include <string>

class QxSAXXMLContentHandler {
public:
    virtual ~QxSAXXMLContentHandler() = default;

    virtual void startDocument() {}
    virtual void endDocument() {}
    virtual void startElement(const std::string& name,
                              const std::map<std::string, std::string>& attributes) {}
    virtual void endElement(const std::string& name) {}
    // Text inside the innermost open element (entities already decoded).
    virtual void characters(const std::string& text) {}

    // False when the text is not well-formed XML; the handler may then have seen a part of it.
    static bool Parse(const std::string& xml, QxSAXXMLContentHandler& handler);
};
