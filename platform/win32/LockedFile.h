#pragma once
// Read-modify-write of a small file that several threads and processes share: an exclusive
// lock file (".<name>.lock", os/FileLock.h) serialises the writers, and the new content
// replaces the file through the atomic replace (os/File.h), so a reader sees the old or the
// new content, never a mix, and a crash never leaves half a file.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace win32 {

// The whole file, or nothing when it cannot be read (a missing file reads as "").
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Under the lock: reads the file ("" when missing), hands its text to edit, and when edit
// returns true writes the (changed) text back atomically. The folder is made when missing; a
// new file gets the given mode, an existing one keeps its own. False (and logged) when the lock,
// the read or the write fails, or edit returns false.
bool EditFileLocked(const std::filesystem::path& file,
                    const std::function<bool(std::string&)>& edit, unsigned int newFileMode = 0644);

}  // namespace win32
