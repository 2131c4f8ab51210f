/*
 * Edits a file as one locked sequence: make the folder, take the lock, read, let the callback
 * change the text, then replace the file.
 */
#include "win32/LockedFile.h"

#include <cerrno>

#include "Anvelle/Logger.h"
#include "os/File.h"
#include "os/FileLock.h"

namespace win32 {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::string text;
    switch (os::ReadRegularFile(file, &text)) {
        case os::ReadResult::Ok:
            return text;
        case os::ReadResult::Missing:
            return std::string();
        // Nothing, rather than "", makes EditFileLocked stop instead of overwriting content it
        // could not read.
        default:
            return std::nullopt;
    }
}

bool EditFileLocked(const std::filesystem::path& file,
                    const std::function<bool(std::string&)>& edit, unsigned int newFileMode) {
    // A bare file name has an empty parent path, which create_directories can't make.
    const auto folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The lock is a separate file because replacing the data file would leave a lock on the old
    // one.
    os::ScopedFileLock lock(folder / ("." + file.filename().string() + ".lock"));
    if (!lock.Held()) {
        QX_LOG("ERROR: Cannot lock %s (errno %d).", file.c_str(), errno);
        return false;
    }
    // Read under the lock, so edit starts from the last writer's text.
    auto text = ReadWholeFile(file);
    if (!text) {
        QX_LOG("ERROR: Cannot read %s: not a readable regular file.", file.c_str());
        return false;
    }
    if (!edit(*text)) return false;
    os::ReplaceOptions options;
    options.newFileMode = static_cast<mode_t>(newFileMode);
    if (!os::ReplaceFile(file, *text, options)) {
        QX_LOG("ERROR: Cannot write %s (errno %d).", file.c_str(), errno);
        return false;
    }
    return true;
}

}  // namespace win32
