#pragma once
// The product's folders and a few fixed names, by path id. Every folder lies under
// win32::ProductRoot() ($WARDMERE_ROOT, else ~/.local/share/wardmere) and is created when asked
// for; an unknown id gives an empty path and a log line.

#include <filesystem>

namespace QXHPath {
enum QXHPATH : int {
    QXHPATH_INSTALL = 0,  // <root>/install: installation root (documents under "Wardmere/docs")
    QXHPATH_PROGRAM_DATA =
        1,              // <root>/programdata: machine-wide data, the browser cache, the INI files
    QXHPATH_MEDIA = 3,  // <root>/media: media queue and the login cache's time stamp
    QXHPATH_PROGRAMS = 6,     // <root>/programs, or $WARDMERE_PROGRAMS: the installed programs
    QXHPATH_USER_DATA = 8,    // <root>/userdata: preferences, login cache, local contacts
    QXHPATH_MONITOR = 12,     // <root>/monitor: the fleet monitor's working folder
    QXHPATH_PROXY_FILE = 14,  // file name of the URI-protocol proxy: "Fenlow"
    QXHPATH_URI_SCHEME = 15,  // name of the product's URI protocol: "wardmere"
    QXHPATH_PARTNER_PROXY_FILE = 16,  // proxy file name of the partner edition: "FenlowCavrel"
    QXHPATH_LOGS = 17,                // <root>/logs: log files
    QXHPATH_REGISTRY = 18,            // <root>/registry: the registry store
    QXHPATH_RUNTIME = 19,             // <root>/run (0700): lock files and sockets
    QXHPATH_APPLICATIONS = 20,  // desktop entries of URI handlers (win32::UrlHandlerEntryFolder)
};
}  // namespace QXHPath

class QxPaths {
public:
    // The folder (or fixed name) of a path id. The flag is accepted for callers and has no effect.
    static std::filesystem::path PathStr(int pathId, bool flag);
};
