#pragma once
// CFileFind over one folder of the file system. A search takes a pattern of the form
// "<folder>/<name pattern>" ("*" any run of characters, "?" one character; letters compared
// as written) and lists the matching entries of that folder, "." and ".." included as Windows
// lists them, in ascending name order (as NTFS returns them). Not thread-safe: one search per
// object.

#include <string>
#include <vector>

#include "mfc/CString.h"
#include "win32/Types.h"

class CFileFind {
public:
    CFileFind() = default;
    // FALSE when the folder cannot be read or nothing matches.
    BOOL FindFile(LPCTSTR pattern);
    // Moves to the next entry; FALSE when this entry is the last one (it is still current).
    BOOL FindNextFile();
    CString GetFileName() const;
    CString GetFilePath() const;  // folder + "/" + name
    BOOL IsDots() const;
    BOOL IsDirectory() const;
    void Close();

private:
    struct Entry {
        std::string name;
        bool directory = false;
    };
    std::string m_folder;
    std::vector<Entry> m_entries;
    int m_next = 0;  // the entry FindNextFile makes current
    int m_current = -1;
};
