/*
 * Reads the contact file into a two-way map and writes the map back as XML. Load parses the whole
 * file before it touches the map, so an unreadable or malformed file costs nothing already held.
 * AddOrUpdateContact and RemoveContact change the map first and then, when asked, go through Save,
 * which writes the text that BuildDocument makes from the map. Load, Save and the two edit methods
 * each check that they run on the sequence recorded in m_uiThread.
 */
#include "apps/Wardmere/KzAppModules/LocalSipContactList.h"

#include <fstream>
#include <sstream>

#include "Anvelle/XmlUtils.h"
#include "Cindral/QxDOM.h"
#include "win32/LockedFile.h"

LocalSipContactList::LocalSipContactList(std::filesystem::path file) : m_file(std::move(file)) {}

unsigned LocalSipContactList::Load(bool& loadedAny) {
    WM_CHECK_SEQUENCE(m_uiThread);
    loadedAny = false;
    std::ifstream in(m_file, std::ios::binary);
    if (!in) return LOAD_CANNOT_OPEN;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string xmlString = buffer.str();
    // An empty file is a valid empty list, so unlike a failed open or parse it clears the map.
    if (xmlString.empty()) {
        m_nameUriMap.Clear();
        return LOAD_EMPTY;
    }
    QxDOM xmlDom;
    std::vector<QxDOM::ChildTexts> contacts;
    if (!QXH_VERIFY(xmlDom.parse(xmlString, true))) return LOAD_PARSE_FAILURE;
    xmlDom.getChildNodeTexts("Contact", contacts);

    unsigned result = LOAD_OK;
    bool cleared = false;
    for (const auto& children : contacts) {
        std::string curName, curUri;
        for (const auto& [name, text] : children) {
            // When a Contact repeats a child tag, the last text wins.
            if (name == "Name")
                curName = text;
            else if (name == "SipUri")
                curUri = text;
        }
        if (!QXH_VERIFY(!curName.empty() && !curUri.empty())) {
            // The first problem found decides the result; later ones do not overwrite it. Loading
            // goes on, so a failure code can come back together with loadedAny true.
            if (result == LOAD_OK) result = LOAD_PARSE_FAILURE;
            continue;
        }
        // A file without one valid pair leaves the previous contents.
        if (!cleared) {
            m_nameUriMap.Clear();
            cleared = true;
        }
        // With false the insert does not replace: a pair whose name or URI is already in the map
        // is reported and the earlier pair stays.
        if (m_nameUriMap.Insert(curName, curUri, false) == MAP_INSERT_RESULT_ADDED_NEW_PAIR) {
            loadedAny = true;
        } else {
            QxhVerifyFail(
                "m_nameUriMap.Insert( curName, curUri, false ) == MAP_INSERT_RESULT_ADDED_NEW_PAIR",
                __FILE__, __LINE__, nullptr);
            if (result == LOAD_OK) result = LOAD_DUPLICATE;
        }
    }
    // Reached with no Contact elements at all. If there had been some but all were incomplete,
    // result would already be LOAD_PARSE_FAILURE and the old map would stay.
    if (result == LOAD_OK && !loadedAny) {
        m_nameUriMap.Clear();
        return LOAD_EMPTY;
    }
    return result;
}

std::string LocalSipContactList::BuildDocument() const {
    std::string body = XmlUtils::TagOpen("LocalSipContacts");
    for (const auto& [name, uri] : m_nameUriMap.GetMapAB()) {
        body += XmlUtils::TagOpen("Contact");
        // Names and URIs are free text, so they are escaped; a raw "<" or "&" would make the file
        // unparsable at the next Load.
        body +=
            XmlUtils::TagOpen("Name") + XmlUtils::MakeSafeXML(name) + XmlUtils::TagClose("Name");
        body +=
            XmlUtils::TagOpen("SipUri") + XmlUtils::MakeSafeXML(uri) + XmlUtils::TagClose("SipUri");
        body += XmlUtils::TagClose("Contact");
    }
    body += XmlUtils::TagClose("LocalSipContacts");
    return XmlUtils::WrapXmlBody(body, "", false);
}

bool LocalSipContactList::Save() {
    WM_CHECK_SEQUENCE(m_uiThread);
    // Written beside the file and renamed over it: an interrupted save never leaves half a list.
    const std::string document = BuildDocument();
    const bool saved = win32::EditFileLocked(
        m_file,
        [&](std::string& text) {
            // The text already in the file is replaced as a whole, not merged.
            text = document;
            return true;
        },
        0600);
    return QXH_VERIFY(saved);
}

bool LocalSipContactList::AddOrUpdateContact(const std::string& name, const std::string& sipUri,
                                             bool save) {
    WM_CHECK_SEQUENCE(m_uiThread);
    const unsigned result = m_nameUriMap.Insert(name, sipUri, true);
    // A failed save returns false but does not undo the change in memory. Without a save the
    // answer is true.
    if (result <= MAP_INSERT_RESULT_REPLACED_BOTH && save) return Save();
    return true;
}

bool LocalSipContactList::RemoveContact(const std::string& sipUri, bool save) {
    WM_CHECK_SEQUENCE(m_uiThread);
    // The empty first argument leaves the URI as the only key given.
    if (m_nameUriMap.Erase(std::string(), sipUri) && save) return Save();
    return true;
}
