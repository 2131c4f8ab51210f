/*
 * Takes a snapshot of one folder and steps through it. FindFile reads and sorts all matching
 * entries at once, so later changes on disk do not show. FindNextFile then only moves an index,
 * and the getters read the entry at that index. No entry is current until the first FindNextFile,
 * so a caller must call that before any getter.
 */
#include "mfc/FileFind.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {
// Recursive match: "*" first stands for nothing, then swallows one character at a time. "a*c" on
// "abc" fails with an empty run at "b", swallows it and then matches "c".
bool Matches(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*')
        return Matches(pattern + 1, name) || (*name != '\0' && Matches(pattern, name + 1));
    if (*name == '\0') return false;
    return (*pattern == '?' || *pattern == *name) && Matches(pattern + 1, name + 1);
}
}  // namespace

BOOL CFileFind::FindFile(LPCTSTR pattern) {
    Close();
    if (!pattern) return FALSE;
    const std::filesystem::path full(pattern);
    m_folder = full.parent_path().string();
    const std::string namePattern = full.filename().string();
    std::error_code error;
    // "*.txt" has no parent path, so "." is searched, yet m_folder stays empty and GetFilePath
    // gives the bare name.
    std::filesystem::directory_iterator it(m_folder.empty() ? "." : m_folder, error);
    if (error) return FALSE;
    // directory_iterator skips these two, so they are added by hand.
    for (const char* dots : {".", ".."})
        if (Matches(namePattern.c_str(), dots)) m_entries.push_back({dots, true});
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (Matches(namePattern.c_str(), name.c_str()))
            m_entries.push_back({name, it->is_directory(error)});
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return m_entries.empty() ? FALSE : TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (m_next >= static_cast<int>(m_entries.size())) return FALSE;
    m_current = m_next++;
    // With two entries the calls give TRUE, then FALSE with the second entry current.
    return m_next < static_cast<int>(m_entries.size()) ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const {
    if (m_current < 0) return CString();
    return CString(m_entries[m_current].name.c_str());
}

CString CFileFind::GetFilePath() const {
    if (m_current < 0) return CString();
    return CString((std::filesystem::path(m_folder) / m_entries[m_current].name).string().c_str());
}

BOOL CFileFind::IsDots() const {
    if (m_current < 0) return FALSE;
    const std::string& name = m_entries[m_current].name;
    return name == "." || name == "..";
}

BOOL CFileFind::IsDirectory() const {
    return m_current >= 0 && m_entries[m_current].directory ? TRUE : FALSE;
}

void CFileFind::Close() {
    m_folder.clear();
    m_entries.clear();
    m_next = 0;
    m_current = -1;
}
