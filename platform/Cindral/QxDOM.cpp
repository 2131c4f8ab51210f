/*
 * Parses XML into a tinyxml2 tree and answers text lookups by walking it. Both parse calls record
 * their outcome in m_parsed, and the lookups test it before they touch the tree. It is true only
 * when a root element exists.
 */
#include "Cindral/QxDOM.h"
#include "os/File.h"

#include <tinyxml2.h>

#include <fstream>
#include <sstream>

namespace {
// Depth first: an element is tested, then its whole subtree, then its next sibling. In
// <r><a><x>1</x></a><x>2</x></r>, "x" finds the one holding 1.
const tinyxml2::XMLElement* FindByName(const tinyxml2::XMLElement* element, const char* name) {
    for (; element; element = element->NextSiblingElement()) {
        if (std::string(element->Name()) == name) return element;
        if (const auto* found = FindByName(element->FirstChildElement(), name)) return found;
    }
    return nullptr;
}
void CollectByName(const tinyxml2::XMLElement* element, const char* name,
                   std::vector<QxDOM::ChildTexts>& out) {
    for (; element; element = element->NextSiblingElement()) {
        if (std::string(element->Name()) == name) {
            QxDOM::ChildTexts children;
            for (const auto* child = element->FirstChildElement(); child;
                 child = child->NextSiblingElement())
                children.emplace_back(child->Name(), child->GetText() ? child->GetText() : "");
            // Added before descending, so an outer match precedes a match of the same name nested
            // in it.
            out.push_back(std::move(children));
        }
        CollectByName(element->FirstChildElement(), name, out);
    }
}
}  // namespace

bool QxDOM::getChildNodeTexts(const std::string& name, std::vector<ChildTexts>& elements) const {
    elements.clear();
    if (!m_parsed) return false;
    CollectByName(m_doc->RootElement(), name.c_str(), elements);
    return true;
}

QxDOM::QxDOM() : m_doc(std::make_unique<tinyxml2::XMLDocument>()) {}
// Defined here because unique_ptr needs the complete XMLDocument type to delete it, and the header
// only declares it.
QxDOM::~QxDOM() = default;

bool QxDOM::parseFile(const std::filesystem::path& file) {
    // Only a regular file: a folder or FIFO at the path is refused, never waited on.
    std::string text;
    if (os::ReadRegularFile(file, &text) != os::ReadResult::Ok) {
        // The earlier tree stays in m_doc, but clearing the flag makes the lookups refuse it.
        m_parsed = false;
        return false;
    }
    return parseText(text);
}

bool QxDOM::parseText(const std::string& text) {
    m_doc->Clear();
    m_parsed = m_doc->Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS &&
               m_doc->RootElement() != nullptr;
    return m_parsed;
}

bool QxDOM::getNodeText(const std::string& name, std::string& text, bool) const {
    if (!m_parsed) return false;
    const tinyxml2::XMLElement* element = FindByName(m_doc->RootElement(), name.c_str());
    if (!element) return false;
    text = element->GetText() ? element->GetText() : "";
    return true;
}

// Empty parts are skipped, so "/a//b" equals "a/b", while "" or "/" fails instead of giving the
// root. Each step takes the first child of that name without backtracking: if the first a has no
// b, a second a is not tried. The output text is unchanged on failure.
bool QxDOM::getNodeTextByPath(const std::string& path, std::string& text, bool) const {
    if (!m_parsed) return false;
    const tinyxml2::XMLElement* element = m_doc->RootElement();
    std::istringstream parts(path);
    std::string part;
    bool any = false;
    while (element && std::getline(parts, part, '/')) {
        if (part.empty()) continue;
        element = element->FirstChildElement(part.c_str());
        any = true;
    }
    if (!element || !any) return false;
    text = element->GetText() ? element->GetText() : "";
    return true;
}
