// A user's preferences file (<user data>/<name>.prefs.xml), read at sign-in.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "Brisolt/QxPaths.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = QxPaths::PathStr(QXHPath::QXHPATH_USER_DATA, false);
    // create_directories returns false when the folder already exists, which is no failure here;
    // the static runs it once per process.
    static const bool made = std::filesystem::create_directories(folder) || true;
    (void)made;
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // load reads them.
    std::ofstream(folder / "fuzz.prefs.xml", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    UserPreferences preferences;
    preferences.load("fuzz");
    return 0;
}
