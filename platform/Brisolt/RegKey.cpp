/*
 * Maps product key ids to registry paths and wraps the win32 calls around a single open handle.
 * Reg turns an id into a path and hands it to Open, which fills m_key; the value readers and
 * writers then work on that handle and fail at once while it is null. Close runs before each new
 * open and from the destructor, so one object never holds two handles.
 */
#include "Brisolt/RegKey.h"

#include <vector>

#include "Anvelle/Logger.h"

RegKey::~RegKey() {
    Close();
}

std::string RegKey::ProductKeyPath(int regId) {
    switch (regId) {
        case QXHReg::QXHREG_ROOT:
            return "SOFTWARE\\Quellin";
        case QXHReg::QXHREG_STATION:
            return "SOFTWARE\\Quellin\\Station";
        case QXHReg::QXHREG_UPDATER:
            return "SOFTWARE\\Quellin\\Updater";
        case QXHReg::QXHREG_KZCONFIG:
            return "SOFTWARE\\Quellin\\KZConfig";
        case QXHReg::QXHREG_VIDEO:
            return "SOFTWARE\\Quellin\\Video";
        default:
            return {};
    }
}

bool RegKey::Reg(int regId, const std::string& subKey, REGSAM access, DWORD /*options*/,
                 bool create) {
    // An unknown id also closes the key held so far, so a failed Reg never leaves the object
    // reading or writing the previous key.
    std::string path = ProductKeyPath(regId);
    if (path.empty()) {
        QX_LOG("ERROR: Unknown registry key id %d.", regId);
        Close();
        return false;
    }
    if (!subKey.empty()) path += "\\" + subKey;
    return Open(HKEY_LOCAL_MACHINE, path, access, create);
}

bool RegKey::Open(HKEY root, const std::string& path, REGSAM access, bool create) {
    Close();
    const LSTATUS status =
        create ? RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                 nullptr, &m_key, nullptr)
               : RegOpenKeyExA(root, path.c_str(), 0, access, &m_key);
    // IsOpen, Close and the value methods take a non-null m_key as an open handle, so a failed
    // call must leave it null.
    if (status != ERROR_SUCCESS) m_key = nullptr;
    return status == ERROR_SUCCESS;
}

void RegKey::Close() {
    if (m_key) RegCloseKey(m_key);
    m_key = nullptr;
}

size_t RegKey::GetString(const std::string& name, std::string& value, size_t maxChars) const {
    if (!m_key) return 0;
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only fetches the type and the size in bytes.
    if (RegQueryValueExA(m_key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return 0;
    // Registry text may be stored without its terminator; the extra zero byte guarantees that the
    // string built below ends inside the buffer.
    std::vector<BYTE> data(size + 1, 0);
    if (RegQueryValueExA(m_key, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return 0;
    std::string text(reinterpret_cast<const char*>(data.data()));
    // With maxChars 3, a stored "abcde" becomes "abc" and 3 is returned. An empty text returns 0
    // like a missing value, but it does clear value.
    if (text.size() > maxChars) text.resize(maxChars);
    value = text;
    return text.size();
}

bool RegKey::SetString(const std::string& name, const std::string& value) {
    // The size counts the terminating zero: "abc" is stored as 4 bytes.
    return m_key && RegSetValueExA(m_key, name.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool RegKey::GetDWORD(const std::string& name, DWORD& value) const {
    if (!m_key) return false;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    // The data goes to a local first, so value keeps its old content unless a REG_DWORD of exactly
    // the right size was read.
    if (RegQueryValueExA(m_key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data)
        return false;
    value = data;
    return true;
}

bool RegKey::SetDWORD(const std::string& name, DWORD value) {
    return m_key &&
           RegSetValueExA(m_key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}
