/*
 * Saves files by way of a temporary and reads them with checks on type and size. A save runs from
 * ReplaceFile through WriteTemporaryBeside, which first clears stale temporaries, to
 * CommitTemporary, which renames. The temporary's name carries the writer's process id, and the
 * cleanup parses it back to decide what may go. Failures travel as errno, so it is set aside
 * before any close or unlink that could change it. The one shared state is the test hook, guarded
 * by a mutex.
 */
#include "os/File.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>

namespace os {
namespace {

std::mutex g_hookMutex;
testing::SaveStepHook g_hook;  // guarded by g_hookMutex

// The hook is copied under the mutex and called after its release, so a hook may call
// SetSaveStepHook without a deadlock. With no hook set the step passes.
bool Step(const char* step, const std::filesystem::path& file) {
    testing::SaveStepHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    if (!hook || hook(step, file)) return true;
    errno = EIO;
    return false;
}

bool WriteAll(int fd, std::string_view text) {
    size_t done = 0;
    // write may take only part of the bytes, or none when a signal comes first. With 10 bytes and
    // 4 taken, the next call starts at byte 4 and asks for 6. An empty text succeeds without a
    // write.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A bare name such as "a.txt" has an empty parent, which open and directory_iterator would not
// take for the current folder.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

std::string TemporaryPrefix(const std::filesystem::path& file) {
    return "." + file.filename().string() + ".tmp-";
}

constexpr size_t kRandomPart = 6;  // mkostemp's XXXXXX

// The writer's process id in a temporary's name, 0 for a name without one (older builds).
pid_t WriterOf(std::string_view rest) {
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return 0;
    pid_t pid = 0;
    // The number must fill all the room before the dash: "1234-Ab12Cd" gives 1234, while
    // "12x4-Ab12Cd" stops at the x and gives 0.
    const auto parsed = std::from_chars(rest.data(), rest.data() + dash, pid);
    return parsed.ec == std::errc() && parsed.ptr == rest.data() + dash ? pid : 0;
}

bool ProcessIsGone(pid_t pid) {
    // Signal 0 only tests whether the process exists. EPERM means it does but belongs to another
    // user, so ESRCH alone counts as gone. The test for pid <= 0 comes first because kill takes
    // such values for process groups.
    return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH);
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the rename is done; some file systems refuse a folder fsync
    ::close(fd);
}

}  // namespace

std::filesystem::path WriteTemporaryBeside(const std::filesystem::path& file,
                                           std::string_view content,
                                           const ReplaceOptions& options) {
    const auto folder = FolderOf(file);
    mode_t mode = options.ownerOnly ? 0600 : options.newFileMode;
    struct stat info {};
    // lstat: a link has no mode of its own to keep, and its target's is not the saved file's.
    if (!options.ownerOnly && options.keepExistingMode && ::lstat(file.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode))
        mode = info.st_mode & 07777;
    RemoveStaleTemporaries(file);
    // The writer's id in the name tells a later save whether the temporary is still being
    // written or was left by a save that was killed.
    std::string temp =
        (folder / (TemporaryPrefix(file) + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkostemp fills in the X's inside temp itself, so temp names the real file from here on. The
    // file starts as 0600 and gets its final mode only after the content is written.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return {};
    // The order matters: fsync comes last so that the bytes are on disk before a rename can make
    // them visible. fchmod, unlike a mode given to open, is not cut down by the umask.
    bool ok = WriteAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int error = errno;
    // A failing close can be the first news of a lost write, so it fails the save too, but it does
    // not replace an earlier error.
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && !Step("written", file)) ok = false, error = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error;
        return {};
    }
    return temp;
}

bool CommitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& file) {
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    SyncFolder(FolderOf(file));
    return Step("renamed", file);
}

bool ReplaceFile(const std::filesystem::path& file, std::string_view content,
                 const ReplaceOptions& options) {
    const auto temporary = WriteTemporaryBeside(file, content, options);
    return !temporary.empty() && CommitTemporary(temporary, file);
}

bool IsTemporaryOf(const std::filesystem::path& candidate, const std::filesystem::path& file) {
    const std::string name = candidate.filename().string();
    const std::string prefix = TemporaryPrefix(file);
    // For "a.txt" the prefix is ".a.txt.tmp-", 11 characters, so a name needs at least 17.
    // ".a.txt.tmp-Ab12Cd" passes by its length and ".a.txt.tmp-77-Ab12Cd" by its writer 77;
    // ".a.txt.tmp-notes-old" has neither and is left alone.
    if (name.size() < prefix.size() + kRandomPart || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    return rest.size() == kRandomPart || WriterOf(rest) > 0;
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
    std::error_code ec;
    const size_t prefix = TemporaryPrefix(file).size();
    // With ec given, a folder that cannot be opened yields an end iterator, and the loop does not
    // run.
    for (const auto& entry : std::filesystem::directory_iterator(FolderOf(file), ec)) {
        if (!IsTemporaryOf(entry.path(), file)) continue;
        const std::string name = entry.path().filename().string();
        // A name without a writer id gives 0 and is removed. Our own process counts as running, so
        // another thread's save of the same file keeps its temporary.
        if (ProcessIsGone(WriterOf(std::string_view(name).substr(prefix))))
            std::filesystem::remove(entry.path(), ec);
    }
}

ReadResult ReadRegularFile(const std::filesystem::path& file, std::string* content,
                           std::size_t maxBytes) {
    if (content) content->clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // ENOTDIR means that a parent in the path is no folder, so the file cannot exist either.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    // Asking the open descriptor rather than the path makes the checks apply to the very file that
    // is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return ReadResult::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::NotRegular;
    }
    if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        // The size from fstat is only an early answer, as the file may grow while it is read. The
        // count is checked before each append, so exactly maxBytes still passes and one byte more
        // does not.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return ReadResult::TooLarge;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Reached only after a full read; on a failure the caller's string stays empty, not partly
    // filled.
    if (content) *content = std::move(text);
    return ReadResult::Ok;
}

const char* Describe(ReadResult result) {
    switch (result) {
        case ReadResult::Ok:
            return "read";
        case ReadResult::Missing:
            return "missing";
        case ReadResult::NotRegular:
            return "not a regular file";
        case ReadResult::TooLarge:
            return "too large";
        case ReadResult::Failed:
            break;
    }
    return "cannot be read";
}

bool IsRegularFile(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace testing {
void SetSaveStepHook(SaveStepHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}
}  // namespace testing

}  // namespace os
