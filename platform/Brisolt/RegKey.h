#pragma once
// The product's registry keys by id, over the win32 registry. A RegKey holds one open key and
// closes it when destroyed or reopened.

#include <string>

#include "win32/Registry.h"

namespace QXHReg {
// Keys under HKEY_LOCAL_MACHINE\SOFTWARE\Quellin.
enum QXHREG : int {
    QXHREG_ROOT = 0,      // SOFTWARE\Quellin
    QXHREG_STATION = 1,   // SOFTWARE\Quellin\Station
    QXHREG_UPDATER = 2,   // SOFTWARE\Quellin\Updater
    QXHREG_KZCONFIG = 3,  // SOFTWARE\Quellin\KZConfig: installation values (InstallDir, Version)
    QXHREG_VIDEO = 4,     // SOFTWARE\Quellin\Video: hang counters
};
}  // namespace QXHReg

class RegKey {
public:
    RegKey() = default;
    ~RegKey();
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // The path of a product key id below HKEY_LOCAL_MACHINE; empty for an unknown id.
    static std::string ProductKeyPath(int regId);

    // Opens the product key regId (joined with subKey when not empty) with the access; with create
    // the key is made when missing. options are the registry's key options. False when it fails.
    bool Reg(int regId, const std::string& subKey, REGSAM access, DWORD options = 0,
             bool create = false);
    bool Open(HKEY root, const std::string& path, REGSAM access, bool create);
    void Close();
    bool IsOpen() const { return m_key != nullptr; }
    HKEY Key() const { return m_key; }

    // Reads a text value of at most maxChars characters (a longer one is cut); returns the number
    // of characters read, 0 when the key is closed or the value missing or not text.
    size_t GetString(const std::string& name, std::string& value, size_t maxChars) const;
    bool SetString(const std::string& name, const std::string& value);
    bool GetDWORD(const std::string& name, DWORD& value) const;
    bool SetDWORD(const std::string& name, DWORD value);

private:
    HKEY m_key = nullptr;
};
