#pragma once
// The registry subset the station and its tools call, over a file-backed store: one JSON file
// per root key in <product root>/registry (HKEY_CLASSES_ROOT.json, ...). Every change runs
// under the file's lock and replaces the file atomically (win32/LockedFile.h), so writers in
// several threads and processes never lose each other's keys, and every read sees the latest
// complete change. Key and value names compare without regard to case.
//
// URL protocols: when HKEY_CLASSES_ROOT\<scheme> has a "URL Protocol" value and
// <scheme>\shell\open\command a default value, a desktop entry handling x-scheme-handler/<scheme>
// with that command is kept in the user's applications folder and named the scheme's default
// in the user's mimeapps.list; both go when the keys go (win32/RegistryUrlHandlers.h).
//
// Results are ERROR_SUCCESS or a system error code, as the Windows functions return them.

#include <string>

#include "win32/LastError.h"
#include "win32/Sync.h"
#include "win32/Types.h"

using LSTATUS = LONG;
using REGSAM = DWORD;
using PHKEY = HKEY*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_QWORD = 11;

// Creates the key and any missing keys above it, or opens it when it exists.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result,
                        DWORD* disposition);
// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// A null or empty name is the key's default value. Needs KEY_SET_VALUE.
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
// With data null only type and size are given. ERROR_MORE_DATA (and the size needed) when the
// buffer is too small. Needs KEY_QUERY_VALUE.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes one key without subkeys (ERROR_ACCESS_DENIED when it has some).
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes the subkey (the key itself when subKey is null or empty: its values and subkeys go,
// the key stays) with everything below it.
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey);
LSTATUS RegCloseKey(HKEY key);

inline LSTATUS RegCreateKeyEx(HKEY k, LPCSTR s, DWORD r, LPSTR c, DWORD o, REGSAM a,
                              const SECURITY_ATTRIBUTES* sa, PHKEY res, DWORD* d) {
    return RegCreateKeyExA(k, s, r, c, o, a, sa, res, d);
}
inline LSTATUS RegOpenKeyEx(HKEY k, LPCSTR s, DWORD o, REGSAM a, PHKEY r) {
    return RegOpenKeyExA(k, s, o, a, r);
}
inline LSTATUS RegSetValueEx(HKEY k, LPCSTR n, DWORD r, DWORD t, const BYTE* d, DWORD s) {
    return RegSetValueExA(k, n, r, t, d, s);
}
inline LSTATUS RegQueryValueEx(HKEY k, LPCSTR n, DWORD* r, DWORD* t, BYTE* d, DWORD* s) {
    return RegQueryValueExA(k, n, r, t, d, s);
}
inline LSTATUS RegDeleteValue(HKEY k, LPCSTR n) {
    return RegDeleteValueA(k, n);
}
inline LSTATUS RegDeleteKey(HKEY k, LPCSTR s) {
    return RegDeleteKeyA(k, s);
}
inline LSTATUS RegDeleteTree(HKEY k, LPCSTR s) {
    return RegDeleteTreeA(k, s);
}

namespace win32 {
// The store file of a root key (for tests and diagnostics); empty for other handles.
std::string RegistryStoreFile(HKEY root);
}  // namespace win32
