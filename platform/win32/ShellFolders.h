#pragma once
// Special folders, all under win32::ProductRoot():
//   CSIDL_PERSONAL        -> Documents
//   CSIDL_APPDATA         -> AppData/Roaming
//   CSIDL_LOCAL_APPDATA   -> AppData/Local
//   CSIDL_COMMON_APPDATA  -> ProgramData
//   CSIDL_PROGRAM_FILES   -> Program Files
//   CSIDL_DESKTOPDIRECTORY-> Desktop
//   CSIDL_MYPICTURES      -> Pictures
//   CSIDL_MYVIDEO         -> Videos
// With CSIDL_FLAG_CREATE the folder is made when missing. Other ids fail with E_INVALIDARG.

#include <string>

#include "win32/Types.h"

constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_MYVIDEO = 0x000e;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr int MAX_PATH = 260;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// `path` receives at most MAX_PATH bytes with the terminating zero; a longer path fails.
// S_FALSE when the folder does not exist and CSIDL_FLAG_CREATE was not given (path still set).
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

namespace win32 {
// The folder of a CSIDL id as a path ("" for an unknown id).
std::string SpecialFolderPath(int csidl);
}  // namespace win32
