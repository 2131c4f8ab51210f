#pragma once
// The product's runtime folder: <product root>/run, owner-only (0700). It holds the lock files of
// named mutexes and the sockets of named pipes and cross-process windows, so nobody but the
// current user may create, replace or open anything in it.

#include <filesystem>
#include <string>
#include <string_view>

namespace win32 {
// Creates the folder (0700) when missing and checks it: a real directory (not a symbolic link)
// owned by the current user; when group or others may write to it, its mode is reset to 0700. Returns an empty path (and logs) when the
// folder cannot be made or belongs to someone else.
std::filesystem::path RuntimeFolder();

// A file name for a Windows object name ("Quellin_PopupMutex", "\\.\pipe\Name"): letters,
// digits, '-' and '_' stay, every other byte becomes %XX, so two names never share a file.
std::string RuntimeFileName(std::string_view objectName);
}  // namespace win32
