// The login cache of FMS2UserAuthentication: "ServerCache.dat" (the cache document, encrypted
// as a whole under this installation's key) and "MediaControl.dat" (the save time in plain
// decimal seconds). A cache is accepted only on the station that wrote it and only when its
// save time matches the timestamp file.

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "Anvelle/Encryptor.h"
#include "Anvelle/Logger.h"
#include "Anvelle/StringUtils.h"
#include "Anvelle/XmlUtils.h"
#include "Cindral/QxDOM.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "os/File.h"

namespace {

// Largest age in seconds, inclusive, of a saved timestamp that still permits an automatic login: a
// cache saved at 1000 qualifies at 1030 and no longer at 1031.
constexpr int64_t AutomaticLoginWindowSeconds = 30;

// Hands out a reference to a function-local static, so SetCacheClockForTests can replace the clock
// for every instance in the process. Both the save time and the automatic login check read it, so
// a test moves them together.
std::function<std::time_t()>& CacheClock() {
    static std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    return clock;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& text) {
    // Only a regular file: a folder or FIFO at the path is refused instead of aborting or
    // blocking start-up.
    const auto result = os::ReadRegularFile(path, &text);
    // A missing file is not logged, because a station that has not saved yet has none; the caller
    // still gets false.
    if (result != os::ReadResult::Ok && result != os::ReadResult::Missing)
        QX_LOG("ERROR: FMS2UA: %s is %s.", path.c_str(), os::Describe(result));
    return result == os::ReadResult::Ok;
}

// While a save replaces the pair, the pair before it stays under these names, so a save cut
// between the two renames still leaves a pair that matches (the previous one).
std::filesystem::path PreviousOf(const std::filesystem::path& file) {
    // The suffix goes after the whole name, so "ServerCache.dat" becomes
    // "ServerCache.dat.previous" in the same folder. Staying in one folder matters because
    // KeepPrevious uses link and rename, which do not work across file systems.
    return file.string() + ".previous";
}

// Makes "<file>.previous" a second name of the current file (nothing when there is none).
bool KeepPrevious(const std::filesystem::path& file) {
    const auto previous = PreviousOf(file);
    const auto link = previous.string() + ".link";
    ::unlink(link.c_str());
    // A hard link copies no data. When the new file is later renamed over the current name, the
    // old content stays reachable through the link.
    if (::link(file.c_str(), link.c_str()) != 0) {
        // Failures other than a missing file, such as a file system without hard links, are
        // reported, and SaveCache then gives up before it touches the current files.
        if (errno != ENOENT) return false;
        ::unlink(previous.c_str());  // no current file: no previous one either
        return true;
    }
    const bool renamed = ::rename(link.c_str(), previous.c_str()) == 0;
    // When previous already names the same file, rename leaves both names in place.
    ::unlink(link.c_str());
    return renamed;
}

void DropPrevious(const std::filesystem::path& file) {
    ::unlink(PreviousOf(file).c_str());
}

// Sorts an errno value to choose the wording of a log message, nothing more. A full disk, an I/O
// error, an exceeded quota or an oversized file count as write failures and the rest as open
// failures. Read errno before another call can change it.
bool IsOpenError(int error) {
    return error != ENOSPC && error != EIO && error != EDQUOT && error != EFBIG;
}

// Writes an element recursively without adding any whitespace. The exact spelling matters, because
// UpdateCacheString later edits this text with plain string searches for forms such as "<users>"
// and "<rememberMe/>". Nodes that are neither elements nor text, such as comments, are dropped.
void SerializeElement(const tinyxml2::XMLElement* element, std::string& out) {
    out += "<";
    out += element->Name();
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
        out += std::string(" ") + a->Name() + "=\"" + XmlUtils::MakeSafeXML(a->Value()) + "\"";
    // A childless element takes the short form, even if it was parsed from an open and close tag
    // pair. The code that edits the text therefore has to look for "<name/>" as well as "<name>".
    if (!element->FirstChild()) {
        out += "/>";
        return;
    }
    out += ">";
    for (const tinyxml2::XMLNode* child = element->FirstChild(); child;
         child = child->NextSibling()) {
        if (const auto* e = child->ToElement())
            SerializeElement(e, out);
        else if (const auto* t = child->ToText())
            out += XmlUtils::MakeSafeXML(t->Value());
    }
    out += "</";
    out += element->Name();
    out += ">";
}

// Every element of that name in document order.
void CollectElements(const tinyxml2::XMLElement* element, const char* name,
                     std::vector<const tinyxml2::XMLElement*>& found) {
    // Visits the given element, its later siblings and everything below them, parent before child.
    // A null element ends the loop at once, so an empty document yields an empty list.
    for (; element; element = element->NextSiblingElement()) {
        if (std::string(element->Name()) == name) found.push_back(element);
        CollectElements(element->FirstChildElement(), name, found);
    }
}

// Keeps one entry per child element, with "" for a child without text. Callers address the fields
// by position, so skipping an empty "<password/>" would shift the display name into the password's
// place.
std::vector<std::string> ChildTexts(const tinyxml2::XMLElement* element) {
    std::vector<std::string> texts;
    for (const auto* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement())
        texts.push_back(child->GetText() ? child->GetText() : "");
    return texts;
}

// The child texts of the first cached user entry of that name (user name, password, display
// name, dummy-password flag, ...); entries with fewer than three children are skipped.
bool FindCachedUser(const tinyxml2::XMLElement* root, const std::string& userName,
                    std::vector<std::string>& children) {
    // Matching goes by position, not by element name: child 0 is compared with the user name,
    // case-sensitively, and the first match wins. On success the caller's vector holds that
    // entry's texts.
    std::vector<const tinyxml2::XMLElement*> users;
    CollectElements(root, "user", users);
    for (const auto* user : users) {
        children = ChildTexts(user);
        if (children.size() >= 3 && children[0] == userName) return true;
    }
    // The vector still holds the last entry looked at, which belongs to somebody else, so it is
    // emptied before reporting failure.
    children.clear();
    return false;
}

std::string Open(const std::string& name) {
    return "<" + name + ">";
}
std::string Close(const std::string& name) {
    return "</" + name + ">";
}
std::string Empty(const std::string& name) {
    return "<" + name + "/>";
}

// A missing open tag and a missing close tag are told apart because callers add the element only
// for NoOpen. Adding it beside a broken one would leave two open tags of the same name.
enum class Between { Replaced, OpenWithoutClose, NoOpen };

// Replaces the text between the first open tag and the close tag after it.
Between SetBetween(std::string& xml, const std::string& name, const std::string& value) {
    // Works on the first match in the whole text, whatever its parent. The value goes in as it
    // stands, so callers escape it first. With "<timestamp>88888888</timestamp>" and the value
    // "1000", the eight digits between the tags are swapped for four. The short form
    // "<timestamp/>" counts as NoOpen.
    const size_t open = xml.find(Open(name));
    if (open == std::string::npos) return Between::NoOpen;
    const size_t start = open + Open(name).size();
    const size_t close = xml.find(Close(name), start);
    if (close == std::string::npos) return Between::OpenWithoutClose;
    xml.replace(start, close - start, value);
    return Between::Replaced;
}

// Uses the first occurrence of the marker. Without one the text is unchanged and the result is
// false, which lets callers try another marker.
bool InsertAfter(std::string& xml, const std::string& marker, const std::string& text) {
    const size_t at = xml.find(marker);
    if (at == std::string::npos) return false;
    xml.insert(at + marker.size(), text);
    return true;
}

// An element that is replaced when present and inserted after another when missing.
void SetOrInsert(std::string& xml, const std::string& name, const std::string& value,
                 const std::string& after) {
    // An open tag without a close tag is left as it is. The value must already be escaped, unlike
    // the one passed to ReplaceCacheTagValue.
    if (SetBetween(xml, name, value) == Between::NoOpen)
        InsertAfter(xml, Close(after), Open(name) + value + Close(name));
}

const char* TrueFalse(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// Without an encryptor this fails rather than passing plain text through, and the output is
// emptied so that no partial result reaches the caller.
bool FMS2UserAuthentication::EncryptCacheText(const std::string& in, std::string& out) const {
    if (m_pCacheEncryptor && m_pCacheEncryptor->Encrypt(in, out)) return true;
    out.clear();
    return false;
}

bool FMS2UserAuthentication::DecryptCacheText(const std::string& in, std::string& out) const {
    if (m_pCacheEncryptor && m_pCacheEncryptor->Decrypt(in, out)) return true;
    out.clear();
    return false;
}

// Decides whether the authType text of a cache fits this station. Two older forms are accepted
// with a warning, then the form expected for the present station name and client id, then the
// plain "SIPv2". Any other text is refused and the type stays untouched.
bool FMS2UserAuthentication::AuthAndConnTypeFromString(const std::string& text,
                                                       AuthAndConnType& type) const {
    const LoginCacheSettings& s = m_cacheSettings;
    if (text == s.legacyForm || text == s.fms2Form) {
        QX_LOG("%s", "Warning: Cache contains old A&C mode, defaulting to SIPv2.");
        type = SIPv2;
        return true;
    }
    // The fixed form is expected only while the station has the default name and its serial and
    // client id do not contain that name. Otherwise the text is assembled: station name "A7" and
    // client id "C1" give "SIPV2A7C1".
    const bool defaultName = m_stationName == DefaultStationName &&
                             s.SerialAndClientId().find(DefaultStationName) == std::string::npos;
    const std::string current = defaultName ? s.sipV2Form : "SIPV2" + m_stationName + s.clientId;
    if (text == current || text == "SIPv2") {
        type = SIPv2;
        return true;
    }
    return false;
}

// Tries the current pair first and turns to the previous one only when both of its files exist,
// since a cache file and a timestamp file from different saves would not match.
bool FMS2UserAuthentication::LoadCache() {
    const auto& cacheFile = m_cacheSettings.cacheFilePath;
    const auto& timestampFile = m_cacheSettings.timestampFilePath;
    if (LoadCachePair(cacheFile, timestampFile)) return true;
    // A save cut between its two renames leaves the pair before it under the previous names.
    if (!os::IsRegularFile(PreviousOf(cacheFile)) || !os::IsRegularFile(PreviousOf(timestampFile)))
        return false;
    if (!LoadCachePair(PreviousOf(cacheFile), PreviousOf(timestampFile))) return false;
    QX_LOG(
        "%s",
        "WARNING: FMS2UA::LoadCache: The last save was interrupted; the cache before it was loaded.");
    return true;
}

// Loads and checks one cache file with its timestamp file. The loaded flag is cleared first and
// set only at the very end, so every early return leaves the cache marked as not loaded, and the
// look-ups that test the flag refuse to answer.
bool FMS2UserAuthentication::LoadCachePair(const std::filesystem::path& cacheFile,
                                           const std::filesystem::path& timestampFile) {
    m_cacheLoaded = false;
    const std::string path = cacheFile.string();
    std::string encrypted, xml;
    if (!ReadWholeFile(cacheFile, encrypted) || !DecryptCacheText(encrypted, xml) ||
        !m_cacheDocument->parseText(xml)) {
        QX_LOG("ERROR: FMS2UA::LoadCache: Failed to load cache file %s\n", path.c_str());
        return false;
    }
    std::string text;
    // This must come before the authType check, because AuthAndConnTypeFromString builds the text
    // it expects from m_stationName. A missing or empty serial number keeps the name already set.
    if (m_cacheDocument->getNodeTextByPath("general/dlkzSerialNumber", text, false) &&
        !text.empty())
        m_stationName = text;

    std::string authTypeText;
    AuthAndConnType type = SIPv2;
    if (!m_cacheDocument->getNodeTextByPath("general/authType", authTypeText, false) ||
        !AuthAndConnTypeFromString(authTypeText, type)) {
        QX_LOG("ERROR: FMS2UA::LoadCache: Invalid or missing AT data in cache file %s\n",
               path.c_str());
        return false;
    }
    m_authAndConnType = type;

    std::error_code ec;
    // An error while probing counts as no file.
    const bool timestampFileExists = std::filesystem::exists(timestampFile, ec) && !ec;
    // The check is skipped in one case: plain "SIPv2" with no timestamp file. With another
    // authType a missing file is a failure, because VerifyTimestampFile cannot read it.
    if (timestampFileExists || authTypeText != "SIPv2") {
        std::string timestamp;
        if (!m_cacheDocument->getNodeTextByPath("general/timestamp", timestamp, false) ||
            !VerifyTimestampFile(timestamp, timestampFile)) {
            QX_LOG("%s", "ERROR: FMS2UA::LoadCache: Unable to verify timestamp data\n");
            return false;
        }
    }

    // A missing element and an empty one both mean that no name is remembered.
    if (m_cacheDocument->getNodeTextByPath("general/rememberMe", text, false) && !text.empty()) {
        m_rememberMe = true;
        m_userName = text;
    } else {
        m_rememberMe = false;
        m_userName.clear();
    }
    m_enterpriseDomain =
        m_cacheDocument->getNodeTextByPath("general/enterpriseUser", text, false) ? text : "";
    // Nothing but the exact text "true" switches this on; a missing element means off.
    m_automaticLoginOnRestart =
        m_cacheDocument->getNodeTextByPath("general/automaticLoginOnRestart", text, false) &&
        text == "true";
    m_cacheLoaded = true;
    return true;
}

bool FMS2UserAuthentication::VerifyTimestampFile(const std::string& timestamp) const {
    return VerifyTimestampFile(timestamp, m_cacheSettings.timestampFilePath);
}

bool FMS2UserAuthentication::VerifyTimestampFile(const std::string& timestamp,
                                                 const std::filesystem::path& timestampFile) const {
    std::string stored;
    if (!ReadWholeFile(timestampFile, stored)) return false;
    // Both sides are trimmed, so a trailing newline in the file does no harm. They are compared as
    // text, not as numbers: "1000" and "01000" differ.
    const std::string a = StringUtils::Trim(stored), b = StringUtils::Trim(timestamp);
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Writes the timestamp file on its own. SaveCache does not use it, because it has to prepare this
// file before the cache file is replaced and put it in place afterwards.
bool FMS2UserAuthentication::SaveTimestampFile(const std::string& timestamp) const {
    os::ReplaceOptions options;
    options.ownerOnly = true;
    if (os::ReplaceFile(m_cacheSettings.timestampFilePath, StringUtils::Trim(timestamp), options))
        return true;
    if (IsOpenError(errno))
        QX_LOG("%s", "ERROR: FMS2UA::STF: Failed to open file for writing.");
    else
        QX_LOG("%s", "ERROR: FMS2UA::STF: Failed to write file.");
    return false;
}

std::string FMS2UserAuthentication::CacheDocumentXml() const {
    const tinyxml2::XMLElement* root = m_cacheDocument->Document().RootElement();
    // The empty string is the failure signal that SaveCache tests for.
    if (!root) return std::string();
    std::string xml = XmlUtils::GetXmlHeader("", false) + "\n";
    SerializeElement(root, xml);
    xml += "\n";
    return xml;
}

// Writes the cache and its save time as a matching pair. The steps are: get a document, turn it
// into text, bring the text up to date, encrypt it, write both temporaries, keep the current pair
// under the previous names, rename the cache and then the timestamp, and drop the previous names.
bool FMS2UserAuthentication::SaveCache() {
    // With nothing loaded, a new document is built only once m_authTypeQueried is set. Before that
    // the save ends here and the files stay as they are.
    if (!m_cacheLoaded && m_authTypeQueried) SetNewCacheToDOM();
    if (!m_cacheLoaded) return false;

    std::string xml = CacheDocumentXml();
    if (xml.empty()) {
        QX_LOG("%s", "ERROR: FMS2UA::SaveCache: Failed to get XML from DOM");
        return false;
    }
    std::string timestamp;
    // The changes go into the text alone; the document in memory keeps what was loaded or built.
    // The timestamp stays empty if the text has no timestamp element to fill, and then the steps
    // below leave the timestamp file alone.
    UpdateCacheString(xml, &timestamp);
    std::string encrypted;
    if (!EncryptCacheText(xml, encrypted)) {
        QX_LOG("%s", "ERROR: FMS2UA::SaveCache: Encryption failed, data discarded.");
        return false;
    }
    // Both new files are complete on disk before either replaces its file, and the previous
    // pair is kept until both are in place: a save cut at any point leaves a pair that loads
    // (LoadCache falls back to the previous pair).
    const auto& cacheFile = m_cacheSettings.cacheFilePath;
    const auto& timestampFile = m_cacheSettings.timestampFilePath;
    os::RemoveStaleTemporaries(cacheFile);
    if (!timestamp.empty()) os::RemoveStaleTemporaries(timestampFile);
    os::ReplaceOptions options;
    options.ownerOnly = true;
    const auto cacheTemp = os::WriteTemporaryBeside(cacheFile, encrypted, options);
    if (cacheTemp.empty()) {
        QX_LOG("%s", IsOpenError(errno) ? "ERROR: FMS2UA::SaveCache: Failed to open cache file."
                                        : "ERROR: FMS2UA::SaveCache: Failed to write cache file.");
        return false;
    }
    std::filesystem::path timestampTemp;
    if (!timestamp.empty()) {
        timestampTemp =
            os::WriteTemporaryBeside(timestampFile, StringUtils::Trim(timestamp), options);
        if (timestampTemp.empty()) {
            QX_LOG("%s", IsOpenError(errno) ? "ERROR: FMS2UA::STF: Failed to open file for writing."
                                            : "ERROR: FMS2UA::STF: Failed to write file.");
            ::unlink(cacheTemp.c_str());
            // The current pair has not been touched yet, so dropping the cache temporary is enough
            // to undo the attempt.
            return false;
        }
    }
    // Both previous files present means a save was cut after making them: they are the last
    // pair known to match (the current pair may not), so they stay. Otherwise the current pair
    // matches and becomes the previous one (any half-made previous pair goes first).
    const bool previousPairKept =
        os::IsRegularFile(PreviousOf(cacheFile)) && os::IsRegularFile(PreviousOf(timestampFile));
    if (!timestampTemp.empty() && !previousPairKept) {
        DropPrevious(cacheFile);
        DropPrevious(timestampFile);
    }
    // Both current files must get their second name before either is replaced; with only one kept,
    // LoadCache would ignore it. On failure the two temporaries are removed and the current pair
    // remains.
    if (!timestampTemp.empty() && !previousPairKept &&
        (!KeepPrevious(cacheFile) || !KeepPrevious(timestampFile))) {
        QX_LOG("%s", "ERROR: FMS2UA::SaveCache: Failed to write cache file.");
        ::unlink(cacheTemp.c_str());
        ::unlink(timestampTemp.c_str());
        return false;
    }
    // Say the pair on disk was saved at 1000 and this save happens at 2000. After this rename the
    // cache holds 2000 while the timestamp file still says 1000, so a load at that moment rejects
    // the pair and falls back to the previous one, where both say 1000.
    if (!os::CommitTemporary(cacheTemp, cacheFile)) {
        QX_LOG("%s", "ERROR: FMS2UA::SaveCache: Failed to write cache file.");
        if (!timestampTemp.empty()) ::unlink(timestampTemp.c_str());
        return false;
    }
    if (timestampTemp.empty()) return true;
    if (!os::CommitTemporary(timestampTemp, timestampFile)) {
        QX_LOG("%s", "ERROR: FMS2UA::UCS: Timestamp update failed.");
        return true;  // the cache is saved; the previous pair still loads until the next save
    }
    // Reached once both new files are in place. If the previous names stayed, the next save would
    // take them for the last matching pair and not keep the newer one.
    DropPrevious(cacheFile);
    DropPrevious(timestampFile);
    return true;
}

// The result of the save is ignored, so a failed save does not prevent the logout.
void FMS2UserAuthentication::SaveCacheAndLogout() {
    SaveCache();
    Logout();
}

// Builds a whole cache document from the member fields and parses it into m_cacheDocument. The
// loaded flag takes the result of that parse, so SaveCache goes on only with a usable document.
bool FMS2UserAuthentication::SetNewCacheToDOM() {
    if (m_authAndConnType != SIPv2)
        QX_LOG("%s",
               "FMS2UA::SetNewCacheToDOM: ERROR: unrecognized A&C mode, using SIPv2 as default.");
    // The timestamp needs some text here. An empty element would be serialized as "<timestamp/>",
    // SetBetween would not find its open tag, and the save would get no time. UpdateCacheString
    // overwrites these digits before anything is written.
    std::string body = "\n <general> \n <timestamp>88888888</timestamp> \n <authType>" +
                       XmlUtils::MakeSafeXML(m_cacheSettings.sipV2Form) + "</authType>";
    body += std::string("<automaticLoginOnRestart>") + TrueFalse(m_automaticLoginOnRestart) +
            "</automaticLoginOnRestart>";
    body += "<dlkzSerialNumber>" + XmlUtils::MakeSafeXML(m_stationName) + "</dlkzSerialNumber>";
    body += m_rememberMe ? "<rememberMe>" + XmlUtils::MakeSafeXML(m_userName) + "</rememberMe>"
                         : "<rememberMe/>";
    body +=
        !m_enterpriseDomain.empty()
            ? "<enterpriseUser>" + XmlUtils::MakeSafeXML(m_enterpriseDomain) + "</enterpriseUser>"
            : "<enterpriseUser/>";
    body += "\n </general> \n <users>";
    // The order of the children is part of the format, because readers use positions: user name 0,
    // password 1, display name 2, dummy-password flag 3, refresh token 4. Without a registration
    // the user list starts empty.
    if (m_sipRegistered) {
        body += "<user><username>" + XmlUtils::MakeSafeXML(m_userName) + "</username><password>" +
                XmlUtils::MakeSafeXML(m_password) + "</password><displayName>" +
                XmlUtils::MakeSafeXML(m_displayName) + "</displayName><useDummyDigestPassword>" +
                TrueFalse(m_useDummyDigestPassword) + "</useDummyDigestPassword><refreshToken>" +
                XmlUtils::MakeSafeXML(m_refreshToken) + "</refreshToken></user>";
    }
    body += "</users>\n";
    const std::string wrapped = XmlUtils::WrapXmlBody(body, "", false);
    m_cacheLoaded = m_cacheDocument->parseText(wrapped);
    return m_cacheLoaded;
}

// Escapes the value itself, then tries three places in turn: between existing tags, in place of
// the short form "<element/>", and right after the anchor element, whichever of its two forms is
// present.
void FMS2UserAuthentication::ReplaceCacheTagValue(std::string& xml, const std::string& element,
                                                  const std::string& value,
                                                  const std::string& anchor) {
    const std::string safe = XmlUtils::MakeSafeXML(value);
    const Between result = SetBetween(xml, element, safe);
    // An open tag without a close tag also ends here, so no second element is added beside it.
    if (result != Between::NoOpen) return;
    const std::string full = Open(element) + safe + Close(element);
    if (const size_t empty = xml.find(Empty(element)); empty != std::string::npos) {
        xml.replace(empty, Empty(element).size(), full);
        return;
    }
    if (!InsertAfter(xml, Empty(anchor), full)) InsertAfter(xml, Close(anchor), full);
}

// Edits the serialized text in place. The general fields are refreshed on every save, the
// remembered name, enterprise user and user entry only while registered. All values are escaped
// before the searches, because the text holds them in escaped form.
void FMS2UserAuthentication::UpdateCacheString(std::string& xml, std::string* timestamp) const {
    const std::string now = std::to_string(static_cast<int64_t>(CacheClock()()));
    // The time is handed back only when it really went into the text, so the timestamp file cannot
    // receive a time that the cache lacks.
    if (SetBetween(xml, "timestamp", now) == Between::Replaced && timestamp) *timestamp = now;
    SetBetween(xml, "authType", XmlUtils::MakeSafeXML(m_cacheSettings.sipV2Form));
    // This comes before the serial number, which uses this element as its insertion point when it
    // is missing.
    SetOrInsert(xml, "automaticLoginOnRestart", TrueFalse(m_automaticLoginOnRestart), "authType");
    SetOrInsert(xml, "dlkzSerialNumber", XmlUtils::MakeSafeXML(m_stationName),
                "automaticLoginOnRestart");
    // Without a registration the user fields may not belong to a valid login, so the stored
    // entries stay as the document has them.
    if (!m_sipRegistered) return;

    const std::string safeUser = XmlUtils::MakeSafeXML(m_userName);
    if (m_rememberMe) {
        const size_t open = xml.find("<rememberMe>");
        if (open != std::string::npos) {
            // The extra tag has no close tag, so the text is not well-formed XML and cannot pass
            // for a good cache later.
            if (SetBetween(xml, "rememberMe", safeUser) == Between::OpenWithoutClose)
                xml.insert(open, "<badXmlTag-doesntClose>");
        } else if (const size_t empty = xml.find("<rememberMe/>"); empty != std::string::npos) {
            xml.replace(empty, std::string("<rememberMe/>").size(),
                        "<rememberMe>" + safeUser + "</rememberMe>");
        }
    } else if (xml.find("<rememberMe/>") == std::string::npos) {
        // Forget the remembered name only when it is this user's.
        const size_t open = xml.find("<rememberMe>");
        if (open != std::string::npos) {
            const size_t start = open + std::string("<rememberMe>").size();
            const size_t close = xml.find("</rememberMe>", start);
            // Both sides are in escaped form. If "ann" is remembered, a save by "bob" leaves her
            // name in place, while a save by "ann" without the option empties the element.
            if (close != std::string::npos && xml.compare(start, close - start, safeUser) == 0)
                xml.erase(start, close - start);
        }
    }

    ReplaceCacheTagValue(xml, "enterpriseUser", m_enterpriseDomain, "rememberMe");

    // The search for the user entry starts behind the remembered name, which the writer puts ahead
    // of the user list. If neither form is found, it starts at the beginning.
    size_t anchor = xml.find("</rememberMe>");
    if (anchor == std::string::npos) anchor = xml.find("<rememberMe/>");
    if (anchor == std::string::npos) anchor = 0;
    // These follow the user name in the order that the position-based readers expect.
    const std::string fields =
        "<password>" + XmlUtils::MakeSafeXML(m_password) + "</password><displayName>" +
        XmlUtils::MakeSafeXML(m_displayName) + "</displayName><useDummyDigestPassword>" +
        TrueFalse(m_useDummyDigestPassword) + "</useDummyDigestPassword><refreshToken>" +
        XmlUtils::MakeSafeXML(m_refreshToken) + "</refreshToken>";
    // The exact element the writer produces, so another user's display name or token that
    // equals this name is never taken for this user's entry.
    const size_t match = xml.find("<username>" + safeUser + "</username>", anchor);
    // A new user goes in front of the existing entries, which are kept, so several users can share
    // one cache.
    if (match == std::string::npos) {
        const std::string entry =
            "\n<user><username>" + safeUser + "</username>" + fields + "</user>\n";
        if (InsertAfter(xml, "<users>", entry)) return;
        // An empty user list is serialized in this short form, so the first user to be added
        // arrives here.
        if (const size_t empty = xml.find("<users/>"); empty != std::string::npos) {
            xml.replace(empty, std::string("<users/>").size(), "<users>" + entry + "</users>");
            return;
        }
        // There is no user list to hold the entry. The unclosed tag at the front spoils the XML,
        // so the saved text does not parse as a cache.
        xml.insert(0, "<justInvalidatingTheCache>");
        return;
    }
    // Only inside this user's own entry.
    const size_t end = xml.find("</user>", match);
    if (end == std::string::npos) return;
    size_t from = xml.find("<password>", match);
    const size_t emptyPassword = xml.find("<password/>", match);
    // A position beyond the end belongs to a later user. If this entry has "<password/>" and the
    // next one "<password>", the first search lands in the next entry and the short form is used
    // instead.
    if (from == std::string::npos || from > end) from = emptyPassword;
    if (from == std::string::npos || from > end) return;
    // Everything from the password up to "</user>" is replaced, so an older entry with just three
    // children comes out with all five.
    xml.replace(from, end - from, fields);
}

bool FMS2UserAuthentication::IsAutomaticLoginOnRestartDue() const {
    return IsAutomaticLoginOnRestartDue(static_cast<int64_t>(CacheClock()()));
}

void FMS2UserAuthentication::SetCacheClockForTests(std::function<std::time_t()> clock) {
    // An empty function restores the real clock; storing it as it is would make the next read of
    // the time throw.
    CacheClock() = clock ? std::move(clock) : [] { return std::time(nullptr); };
}

// Answers from the timestamp in the loaded document, not from the timestamp file, and not from the
// text of a later save.
bool FMS2UserAuthentication::IsAutomaticLoginOnRestartDue(int64_t now) const {
    if (!m_automaticLoginOnRestart) return false;
    std::string text;
    int64_t saved = 0;
    if (m_cacheDocument->getNodeTextByPath("general/timestamp", text, false)) {
        // stoll throws for text without a number and for one out of range; both become 0, which
        // the final test rejects. Trailing characters do too: for "1000x" it uses 4 of 5
        // characters.
        try {
            size_t used = 0;
            saved = std::stoll(text, &used);
            if (used != text.size()) saved = 0;
        } catch (const std::exception&) {
            saved = 0;
        }
    }
    // A save time in the future is refused, so a clock that was set back does not trigger a login.
    // As saved lies between 1 and now, the subtraction cannot overflow.
    return saved >= 1 && saved <= now && now - saved <= AutomaticLoginWindowSeconds;
}

// On failure the output is left untouched. The index check matters because an entry may have as
// few as three children: asking such an entry for child 4 gives false.
bool FMS2UserAuthentication::CachedUserChild(const std::string& userName, size_t index,
                                             std::string& text) const {
    std::vector<std::string> children;
    if (!m_cacheLoaded ||
        !FindCachedUser(m_cacheDocument->Document().RootElement(), userName, children) ||
        index >= children.size())
        return false;
    text = children[index];
    return true;
}

// The flag is reset in every case, while the display name is written only when the user is found.
bool FMS2UserAuthentication::LookUpCachedUser(const std::string& userName, std::string& displayName,
                                              bool& useDummyPassword) const {
    useDummyPassword = false;
    std::vector<std::string> children;
    if (!m_cacheLoaded ||
        !FindCachedUser(m_cacheDocument->Document().RootElement(), userName, children))
        return false;
    // Index 2 exists because FindCachedUser skips shorter entries. The flag is the fourth child
    // and may be absent, hence the size check below.
    displayName = children[2];
    if (children.size() >= 4) useDummyPassword = children[3] == "true";
    return true;
}

bool FMS2UserAuthentication::GetCachedPassword(const std::string& userName,
                                               std::string& password) const {
    return CachedUserChild(userName, 1, password);
}

bool FMS2UserAuthentication::GetCachedRefreshToken(const std::string& userName,
                                                   std::string& token) const {
    // An entry without a fifth child gives false, whereas an empty token element gives true with
    // an empty text.
    return CachedUserChild(userName, 4, token);
}

bool FMS2UserAuthentication::GetCachedAuthType(AuthAndConnType& type) const {
    std::string text;
    return m_cacheDocument->getNodeTextByPath("general/authType", text, false) &&
           AuthAndConnTypeFromString(text, type);
}

void FMS2UserAuthentication::SetDisplayName(const std::string& name) {
    // An unchanged name returns early, because each save rewrites the files and renews the save
    // time.
    if (name == m_displayName) return;
    m_displayName = name;
    SaveCache();
}

void FMS2UserAuthentication::SetAutomaticLoginOnRestart(bool flag) {
    if (flag == m_automaticLoginOnRestart) return;
    m_automaticLoginOnRestart = flag;
    SaveCache();
}

void FMS2UserAuthentication::ClearEnterpriseDomain() {
    m_enterpriseDomain.clear();
    SaveCache();
}
