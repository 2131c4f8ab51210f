#pragma once
// The one folder under which every product folder lives (program data, user data, media,
// logs, INI files, registry store, runtime sockets and locks).
// $WARDMERE_ROOT when set and not empty, else ~/.local/share/wardmere. Read on every call,
// so a test can point it at a temporary folder with setenv.

#include <filesystem>

namespace win32 {
std::filesystem::path ProductRoot();
// ProductRoot() / relative, created (with parents) when missing.
std::filesystem::path ProductFolder(const std::filesystem::path& relative);
}  // namespace win32
