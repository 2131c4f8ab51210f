// The registry store's JSON file (<product root>/registry/HKEY_CURRENT_USER.json), which other
// programs of the user may have written: read a key and its value, then change it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "win32/ProductRoot.h"
#include "win32/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto file = win32::ProductFolder("registry") / "HKEY_CURRENT_USER.json";
    // The stream is a temporary that closes at the end of the statement, so the registry calls
    // below find the whole input in the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, length = 0;
        // Asks for the length only, with no buffer; the second call then fills a buffer of exactly
        // that size.
        if (RegQueryValueExA(key, "Value", nullptr, &type, nullptr, &length) == ERROR_SUCCESS) {
            std::string buffer(length, '\0');
            RegQueryValueExA(key, "Value", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                             &length);
        }
        RegCloseKey(key);
    }
    // Creates the key or opens it if present, so the write path is tried even when the read above
    // found nothing.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz\\Sub", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        const char text[] = "written";
        // sizeof counts the terminating null, so 8 bytes are stored for the 7 letters, as REG_SZ
        // data expects.
        RegSetValueExA(key, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
        RegCloseKey(key);
    }
    return 0;
}
