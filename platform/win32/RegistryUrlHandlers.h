#pragma once
// Desktop entries for the URL protocols registered under HKEY_CLASSES_ROOT, so the desktop
// starts the registered command for links of that scheme.

#include <filesystem>
#include <map>
#include <string>

namespace win32 {

struct UrlHandler {
    std::string description;  // the scheme key's default value ("URL:name Protocol")
    std::string command;      // shell\open\command's default value, Windows command-line syntax
};

// A Windows command line ("\"C:\\x\\Fenlow\" \"%1\"") as a desktop entry's Exec value: the
// arguments split by Windows rules, each quoted for the desktop, "%1" becoming the URL (%u).
std::string DesktopExecFromCommand(const std::string& command);

// Whether a scheme name may name a handler (letter, then letters, digits, '+', '-', '.').
bool IsValidScheme(const std::string& scheme);

// Where the entries live: the user's applications folder ($XDG_DATA_HOME/applications, else
// ~/.local/share/applications), where the desktop looks for handlers; <product root>/applications
// when $WARDMERE_ROOT gives the product a root of its own (tests), so such a root never touches
// the user's desktop.
std::filesystem::path UrlHandlerEntryFolder();

// Makes <folder> hold exactly one entry "wardmere-url-<scheme>.desktop" per handler (by scheme)
// and removes the entries of schemes no longer registered. False (and logged) when an entry
// could not be written or removed.
bool SyncUrlHandlerEntries(const std::filesystem::path& folder,
                           const std::map<std::string, UrlHandler>& handlers);

}  // namespace win32
