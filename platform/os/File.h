#pragma once
// Reading and saving product files.
//
// ReplaceFile is the one atomic save: a temporary file in the same folder gets all the bytes,
// is flushed to disk, renamed over the file, and the folder is flushed, so a reader (or the
// next start after a crash) sees the old content or the new, never a part or nothing.
// ReadRegularFile opens only regular files: a directory, a FIFO or a device at a product path
// is refused at once instead of aborting or blocking the reader.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace os {

struct ReplaceOptions {
    // Mode of a new file; an existing regular file keeps its own unless ownerOnly or
    // !keepExistingMode. A symbolic link at the path is replaced, never written through, and the
    // mode of the file it points to is never taken: the new file gets newFileMode.
    mode_t newFileMode = 0644;
    // The file is the user's alone (0600), new or not.
    bool ownerOnly = false;
    // False: the file gets newFileMode whatever mode it had.
    bool keepExistingMode = true;
};

// False with errno set (and the file untouched) when any step fails; the temporary is removed.
bool ReplaceFile(const std::filesystem::path& file, std::string_view content,
                 const ReplaceOptions& options = {});

// Writes the temporary beside file and flushes it, without renaming: for saves of several
// files that must all be written before any replaces its file. The temporary's path, or empty
// with errno set.
std::filesystem::path WriteTemporaryBeside(const std::filesystem::path& file,
                                           std::string_view content,
                                           const ReplaceOptions& options = {});
// Renames a temporary made by WriteTemporaryBeside over file and flushes the folder.
bool CommitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& file);

// Whether a name is one WriteTemporaryBeside gives for file (".<name>.tmp-<pid>-XXXXXX", or
// ".<name>.tmp-XXXXXX" of older builds), so a save can remove the ones a crash left behind.
bool IsTemporaryOf(const std::filesystem::path& candidate, const std::filesystem::path& file);
// Removes the temporaries of file whose writer process is gone (a save that was killed); a
// save still under way in a running process keeps its own. Every save does this first.
void RemoveStaleTemporaries(const std::filesystem::path& file);

enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Failed };

// The whole file in *content. Missing when there is none; NotRegular for a directory, FIFO,
// socket or device (never opened for reading, so it never blocks); TooLarge beyond maxBytes.
ReadResult ReadRegularFile(const std::filesystem::path& file, std::string* content,
                           std::size_t maxBytes = 64u * 1024 * 1024);

// A readable line for a result other than Ok ("not a regular file", ...).
const char* Describe(ReadResult result);

// Whether a path names a regular file (following links); false for a missing path.
bool IsRegularFile(const std::filesystem::path& file);

namespace testing {
// Called at each step of a save; tests use it to fail or stop a save at a chosen point.
// Steps: "written" (temporary flushed), "renamed" (file replaced). Returning false fails the
// save at that step with EIO.
using SaveStepHook = std::function<bool(const char* step, const std::filesystem::path& file)>;
void SetSaveStepHook(SaveStepHook hook);
}  // namespace testing

}  // namespace os
