/*
 * Replays an XML text as a sequence of handler calls. The text is first parsed completely into a
 * tinyxml2 tree, which a visitor then walks, so malformed text fails before the handler gets its
 * first call. The calls run on the caller's thread and are finished when Parse returns.
 */
#include "Cindral/QxSAXXMLContentHandler.h"

#include <tinyxml2.h>

namespace {

class Driver : public tinyxml2::XMLVisitor {
public:
    explicit Driver(QxSAXXMLContentHandler& handler) : m_handler(handler) {}

    bool VisitEnter(const tinyxml2::XMLDocument&) override {
        m_handler.startDocument();
        // True tells tinyxml2 to continue into the children; false would skip them.
        return true;
    }
    bool VisitExit(const tinyxml2::XMLDocument&) override {
        m_handler.endDocument();
        return true;
    }
    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* attribute) override {
        // The map orders attributes by name, so their order in the document is lost.
        std::map<std::string, std::string> attributes;
        for (; attribute; attribute = attribute->Next())
            attributes[attribute->Name()] = attribute->Value();
        m_handler.startElement(element.Name(), attributes);
        return true;
    }
    bool VisitExit(const tinyxml2::XMLElement& element) override {
        m_handler.endElement(element.Name());
        return true;
    }
    // CDATA sections arrive here too, while comments and declarations are not passed on.
    bool Visit(const tinyxml2::XMLText& text) override {
        m_handler.characters(text.Value() ? text.Value() : "");
        return true;
    }

private:
    QxSAXXMLContentHandler& m_handler;
};

}  // namespace

bool QxSAXXMLContentHandler::Parse(const std::string& xml, QxSAXXMLContentHandler& handler) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.c_str(), xml.size()) != tinyxml2::XML_SUCCESS) return false;
    Driver driver(handler);
    doc.Accept(&driver);
    return true;
}
