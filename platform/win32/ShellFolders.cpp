/*
 * Maps CSIDL ids to folders under the product root and copies the path into the caller's buffer,
 * making the folder first when asked.
 */
#include "win32/ShellFolders.h"

#include <cstring>
#include <filesystem>

#include "win32/ProductRoot.h"

namespace win32 {

std::string SpecialFolderPath(int csidl) {
    const char* relative = nullptr;
    // The mask drops flag bits such as CSIDL_FLAG_CREATE: 0x801a becomes 0x1a and gives
    // AppData/Roaming.
    switch (csidl & 0xFF) {
        case CSIDL_PERSONAL:
            relative = "Documents";
            break;
        case CSIDL_APPDATA:
            relative = "AppData/Roaming";
            break;
        case CSIDL_LOCAL_APPDATA:
            relative = "AppData/Local";
            break;
        case CSIDL_COMMON_APPDATA:
            relative = "ProgramData";
            break;
        case CSIDL_PROGRAM_FILES:
            relative = "Program Files";
            break;
        case CSIDL_DESKTOPDIRECTORY:
            relative = "Desktop";
            break;
        case CSIDL_MYPICTURES:
            relative = "Pictures";
            break;
        case CSIDL_MYVIDEO:
            relative = "Videos";
            break;
        default:
            return "";
    }
    return (ProductRoot() / relative).string();
}

}  // namespace win32

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
    if (!path) return E_INVALIDARG;
    // Set first, so that each later failure leaves an empty string.
    path[0] = 0;
    const std::string result = win32::SpecialFolderPath(folder);
    if (result.empty()) return E_INVALIDARG;
    // The terminating zero needs a byte too, so 259 characters is the longest path that fits in
    // 260.
    if (result.size() >= static_cast<size_t>(MAX_PATH)) return E_FAIL;
    std::error_code ec;
    if (folder & CSIDL_FLAG_CREATE) {
        std::filesystem::create_directories(result, ec);
        if (ec) return E_FAIL;
    }
    std::memcpy(path, result.c_str(), result.size() + 1);
    // Only tells whether the folder exists; the path is filled in either way.
    return std::filesystem::is_directory(result, ec) ? S_OK : S_FALSE;
}
