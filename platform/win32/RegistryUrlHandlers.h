#pragma once
// Desktop entries for the URL protocols registered under HKEY_CLASSES_ROOT, so the desktop
// starts the registered command for links of that scheme.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace win32 {

struct UrlHandler {
    std::string description;  // the scheme key's default value ("URL:name Protocol")
    std::string command;      // shell\open\command's default value, Windows command-line syntax
    std::string handlerPath;  // DefaultIcon's default value: the handler's own path, when set
};

// One word of a desktop entry's Exec key (the program or an argument), quoted by the desktop
// entry rules when it holds a reserved character (or a carriage return, which launchers may
// split at): enclosed in double quotes, with '"', '`', '$' and '\' preceded by a backslash. A
// '%' is doubled, so no part of the word is taken for a field code. The result is the Exec
// text before its escaping as a string value (DesktopStringValue).
std::string DesktopExecWord(const std::string& word);

// A text as a desktop entry value of type string: backslash, newline, tab and carriage return
// written as their escapes (\\, \n, \t, \r), a leading space as \s. Nothing when it holds
// another control character, which no such value can carry.
std::optional<std::string> DesktopStringValue(const std::string& text);

// The words of an Exec value as a desktop reads it back: its string escapes undone, then its
// quoting. Nothing for a value the rules do not allow (an unclosed quote, an escape that is
// not one). "%%" becomes '%'; field codes stay as they are ("%u").
std::optional<std::vector<std::string>> DesktopExecWords(const std::string& value);

// The Exec value (escaped as a string value) that starts a registered handler for a link (%u).
// A command of the form Tarnwick registers, "\"<handler path>\" \"%1\"", is written from the
// handler's path itself (a path may hold anything a Windows command line cannot carry, a double
// quote among them); any other command is split by Windows rules, "%1" or "%L" becoming the
// link. Nothing, with the reason in *why, when it cannot be written safely: a program given by
// a relative path (the desktop would resolve it against its own folder) or holding '=' (which
// the desktop entry rules forbid in a program) or '%' (which GLib's launcher cannot start), or a
// control character the value cannot carry.
std::optional<std::string> DesktopExecForHandler(const UrlHandler& handler,
                                                 std::string* why = nullptr);

// The arguments of a Windows command line, each quoted for the desktop and escaped as a
// string value: for an Exec value that names its program itself (a desktop shortcut). Nothing
// when an argument holds a control character no string value can carry.
std::optional<std::string> DesktopArgumentsFromCommand(const std::string& command);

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
// "x-scheme-handler/<scheme>=<entry>" per scheme of `entryByScheme` (lower case), and the
// entries of `unnamed` no longer named by any line of that section; every other line and
// section stays as it was (another product root's entries among them).
std::string MimeAppsWithSchemeDefaults(const std::string& text,
                                       const std::map<std::string, std::string>& entryByScheme,
                                       const std::set<std::string>& unnamed = {});

// Whether a desktop entry's text is this product root's: its X-Wardmere-Root names the root,
// or (an entry of an earlier version, without that key) its Exec names the root's programs or
// WARDMERE_ROOT=<root>.
bool IsEntryOfRoot(const std::string& entryText, const std::filesystem::path& root);

// Follows a change of the registered handlers (by scheme, before and after it) in <folder>:
// each handler the change registered (new, or with a new command or handler path) gets its entry
// "wardmere-url-<scheme>.desktop", marked with this product root, and a handler it removed loses
// its entry when that entry is still this root's (another root's stays). Makes `mimeApps`
// (through a symbolic link, when it is one) name each entry it wrote the default of its scheme,
// and no longer name the ones it removed. False (and logged) when an entry or the list could not
// be written or removed; an entry that could not be written is not named. The product's writers
// serialise on a lock of each folder, so nothing of ours is left beside the user's files.
bool SyncUrlHandlerEntries(const std::filesystem::path& folder,
                           const std::filesystem::path& mimeApps,
                           const std::map<std::string, UrlHandler>& before,
                           const std::map<std::string, UrlHandler>& after);

}  // namespace win32
