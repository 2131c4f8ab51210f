/*
 * Turns a path id into a product folder or a fixed name. Most folders come from
 * win32::ProductFolder by subfolder name, while the runtime and URL-handler folders have sources
 * of their own.
 */
#include "Brisolt/QxPaths.h"

#include <cstdlib>

#include "Anvelle/Logger.h"
#include "win32/ProductRoot.h"
#include "win32/RegistryUrlHandlers.h"
#include "win32/RuntimeFolder.h"

std::filesystem::path QxPaths::PathStr(int pathId, bool /*flag*/) {
    switch (pathId) {
        case QXHPath::QXHPATH_INSTALL:
            return win32::ProductFolder("install");
        case QXHPath::QXHPATH_PROGRAM_DATA:
            return win32::ProductFolder("programdata");
        case QXHPath::QXHPATH_MEDIA:
            return win32::ProductFolder("media");
        // A set, non-empty WARDMERE_PROGRAMS is returned as it stands, without creating the
        // folder; an empty value counts as unset.
        case QXHPath::QXHPATH_PROGRAMS:
            // A development build runs its programs where they were built.
            if (const char* programs = std::getenv("WARDMERE_PROGRAMS"); programs && *programs)
                return programs;
            return win32::ProductFolder("programs");
        case QXHPath::QXHPATH_USER_DATA:
            return win32::ProductFolder("userdata");
        case QXHPath::QXHPATH_MONITOR:
            return win32::ProductFolder("monitor");
        // This id and the next two give plain names in a path type, not locations: callers must
        // not treat them as folders.
        case QXHPath::QXHPATH_PROXY_FILE:
            return "Fenlow";
        case QXHPath::QXHPATH_URI_SCHEME:
            return "wardmere";
        case QXHPath::QXHPATH_PARTNER_PROXY_FILE:
            return "FenlowCavrel";
        case QXHPath::QXHPATH_LOGS:
            return win32::ProductFolder("logs");
        case QXHPath::QXHPATH_REGISTRY:
            return win32::ProductFolder("registry");
        case QXHPath::QXHPATH_RUNTIME:
            return win32::RuntimeFolder();
        case QXHPath::QXHPATH_APPLICATIONS: {
            const auto folder = win32::UrlHandlerEntryFolder();
            std::error_code ec;
            // The error code keeps a failure from throwing. It is not evaluated, so the path comes
            // back even when the folder could not be created.
            std::filesystem::create_directories(folder, ec);
            return folder;
        }
        default:
            QX_LOG("ERROR: Unknown path id %d.", pathId);
            return {};
    }
}
