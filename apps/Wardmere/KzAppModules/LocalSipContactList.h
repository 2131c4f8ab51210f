#pragma once
// The user's own endpoints (friendly name <-> SIP URI), kept in "LocalSipContacts.xml" in the
// user-data folder. The contact-list window owns the one object; it loads the file when the
// SIP contact list is ready and saves after every change the user makes.
//
// Threads: the contact-list window's UI thread only; no lock.
// File: <Body><LocalSipContacts><Contact><Name>..</Name><SipUri>..</SipUri></Contact>...
// in friendly-name order, written atomically (a failed or interrupted save leaves the previous
// file whole).

#include <filesystem>
#include <map>
#include <string>

#include "os/SequenceChecker.h"
#include "shared/portable/lib/Anvelle/UniqueTwoWayMap.h"

class LocalSipContactList {
public:
    enum LoadResult : unsigned {
        LOAD_OK = 0,             // at least one pair loaded
        LOAD_EMPTY = 1,          // empty file, or no Contact with both texts: the list is emptied
        LOAD_CANNOT_OPEN = 2,    // the list is unchanged
        LOAD_PARSE_FAILURE = 3,  // not XML (unchanged) or a Contact without name or URI
        LOAD_DUPLICATE = 4,      // a name or URI repeats; the first pair stays
    };

    explicit LocalSipContactList(std::filesystem::path file);

    unsigned Load(bool& loadedAny);
    bool Save();
    // Pairs name with sipUri, replacing the pairs that held either; saves when asked.
    bool AddOrUpdateContact(const std::string& name, const std::string& sipUri, bool save);
    // Drops the pair of sipUri; true also when it was not there (nothing is written then).
    bool RemoveContact(const std::string& sipUri, bool save);

    // name -> URI, in name order.
    const std::map<std::string, std::string>& Pairs() const { return m_nameUriMap.GetMapAB(); }
    const std::filesystem::path& File() const { return m_file; }

    // The file's text for the current pairs (what Save writes).
    std::string BuildDocument() const;

private:
    const std::filesystem::path m_file;
    UniqueTwoWayMap<std::string, std::string> m_nameUriMap;  // A = friendly name, B = SIP URI
    WM_SEQUENCE_CHECKER(m_uiThread);                         // the thread that made it
};
