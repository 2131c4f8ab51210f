/*
 * Forwards the folder and file name requests to the os functions and logs the reason when the
 * folder comes back empty.
 */
#include "win32/RuntimeFolder.h"

#include "Anvelle/Logger.h"
#include "os/ProductRoot.h"

namespace win32 {

std::filesystem::path RuntimeFolder() {
    std::string why;
    auto folder = os::RuntimeFolder(&why);
    if (folder.empty())
        QX_LOG("ERROR: The runtime folder cannot be used (%s); refused.", why.c_str());
    return folder;
}

std::string RuntimeFileName(std::string_view objectName) {
    return os::RuntimeFileName(objectName);
}

}  // namespace win32
