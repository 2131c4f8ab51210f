/*
 * Passes both folder queries straight through to the os layer, which does the work.
 */
#include "win32/ProductRoot.h"

#include "os/ProductRoot.h"

namespace win32 {
std::filesystem::path ProductRoot() {
    return os::ProductRoot();
}
std::filesystem::path ProductFolder(const std::filesystem::path& relative) {
    return os::ProductFolder(relative);
}
}  // namespace win32
