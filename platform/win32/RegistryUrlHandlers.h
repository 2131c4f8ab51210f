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
// With a product root of its own ($WARDMERE_ROOT) the command runs under "env WARDMERE_ROOT=<root>"
// (made absolute): the desktop starts the handler without the product's environment, and the
// handler must find the station of the root that registered it.
std::string DesktopExecFromCommand(const std::string& command);

// The same arguments quoted for the desktop, without the product root's environment: for an
// Exec value that names its program itself (a desktop shortcut).
std::string DesktopArgumentsFromCommand(const std::string& command);

// Whether a scheme name may name a handler (letter, then letters, digits, '+', '-', '.').
bool IsValidScheme(const std::string& scheme);

// Where the entries live: the user's applications folder ($XDG_DATA_HOME/applications, else
// ~/.local/share/applications), where xdg-open and the desktops look for handlers, whatever the
// product root (tests give themselves a data folder of their own, TempProductRoot).
std::filesystem::path UrlHandlerEntryFolder();

// The user's default-application list ($XDG_CONFIG_HOME/mimeapps.list, else
// ~/.config/mimeapps.list). A desktop entry alone names no default for a scheme: xdg-open (and
// the desktops) take the handler of a scheme from this list.
std::filesystem::path MimeAppsListFile();

// The list's text with, under [Default Applications], exactly one line
// "x-scheme-handler/<scheme>=<entry>" per wanted scheme (lower case) and no other line naming
// one of our entries; every other line and section stays as it was.
std::string MimeAppsWithSchemeDefaults(const std::string& text,
                                       const std::map<std::string, std::string>& entryByScheme);

// Makes <folder> hold exactly one entry "wardmere-url-<scheme>.desktop" per handler (by scheme)
// and removes the entries of schemes no longer registered; makes `mimeApps` name each entry the
// default of its scheme (and no longer name removed ones). False (and logged) when an entry or
// the list could not be written or removed.
bool SyncUrlHandlerEntries(const std::filesystem::path& folder,
                           const std::filesystem::path& mimeApps,
                           const std::map<std::string, UrlHandler>& handlers);

}  // namespace win32
