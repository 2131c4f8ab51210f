#pragma once
// A parsed XML document with lookups of element texts (tinyxml2 underneath).

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

class QxDOM {
public:
    QxDOM();
    ~QxDOM();
    QxDOM(const QxDOM&) = delete;
    QxDOM& operator=(const QxDOM&) = delete;

    // False when the file cannot be read or is not well-formed XML.
    bool parseFile(const std::filesystem::path& file);
    bool parseText(const std::string& text);
    // As parseText; the flag is accepted for callers and has no effect.
    bool parse(const std::string& text, bool /*flag*/) { return parseText(text); }

    // The text of the first element of that name anywhere in the document (document order).
    // True when such an element exists; an element without text gives an empty text.
    // The flag is accepted for callers and has no effect.
    bool getNodeText(const std::string& name, std::string& text, bool flag) const;
    // The text of the element at a path from the root's children ("a/b" is child b of the
    // root's child a). True when it exists.
    bool getNodeTextByPath(const std::string& path, std::string& text, bool flag) const;

    // The child elements of every element of that name anywhere in the document (document
    // order): per element, the (name, text) of each of its child elements in order. False when
    // the document is not parsed; no such element gives true and an empty list.
    using ChildTexts = std::vector<std::pair<std::string, std::string>>;
    bool getChildNodeTexts(const std::string& name, std::vector<ChildTexts>& elements) const;

    const tinyxml2::XMLDocument& Document() const { return *m_doc; }

private:
    std::unique_ptr<tinyxml2::XMLDocument> m_doc;
    bool m_parsed = false;
};
