#pragma once
// The one folder under which every product folder lives (program data, user data, media,
// logs, INI files, registry store, runtime sockets and locks), and the owner-only runtime
// folder inside it.

#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// $WARDMERE_ROOT when set and not empty, else ~/.local/share/wardmere. Read on every call,
// so a test can point it at a temporary folder with setenv.
std::filesystem::path ProductRoot();

// ProductRoot() / relative, created (with parents) when missing.
std::filesystem::path ProductFolder(const std::filesystem::path& relative);

// <product root>/run, made 0700 when missing and checked: a real directory (not a link) of the
// current user; when group or others may write to it its mode is reset to 0700. Empty, with
// the reason in *why, when it cannot be made or belongs to someone else.
std::filesystem::path RuntimeFolder(std::string* why = nullptr);

// A file name for an object name ("Quellin_PopupMutex", "\\.\pipe\Name"): letters, digits,
// '-' and '_' stay, every other byte becomes %XX, so two names never share a file.
std::string RuntimeFileName(std::string_view objectName);

}  // namespace os
