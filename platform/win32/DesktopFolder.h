#pragma once
// The shell's desktop folder (CSIDL_DESKTOP), where a user's shortcuts go. On Linux it is the
// folder the desktop shows: $XDG_DESKTOP_DIR, else the DESKTOP entry of the user's
// ~/.config/user-dirs.dirs, else ~/Desktop. When $WARDMERE_ROOT gives the product a root of its
// own (tests) it is that root's Desktop folder, so such a root never touches the user's desktop.

#include <filesystem>

#include "win32/Types.h"

constexpr int CSIDL_DESKTOP = 0x0000;

// path receives at most MAX_PATH (260) bytes with the terminating zero. CSIDL_DESKTOP is
// answered here; other ids go to SHGetFolderPathA. With create set the folder is made when
// missing. FALSE for a null path, a path too long, or a folder missing (or not made).
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);

namespace win32 {
std::filesystem::path DesktopFolder();
}
