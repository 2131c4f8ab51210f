#include "os/FreeName.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace os {
namespace {

constexpr int kMostNames = 100000;

std::filesystem::path NumberedName(const std::filesystem::path& wanted, int n) {
    if (n == 0) return wanted;
    const std::string stem = wanted.stem().string();
    return wanted.parent_path() /
           (stem + " (" + std::to_string(n) + ")" + wanted.extension().string());
}

// Moves from to the name unless something is there: 0, or the errno of the failure.
int MoveIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot rename without replacing (nor always link, as FAT cannot): the
    // name is claimed by creating it exclusively, which fails on any name taken, and the file
    // is renamed over its own claim.
    const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) return errno;
    ::close(claim);
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    const int error = errno;
    ::unlink(to.c_str());
    return error;
}

}  // namespace

std::filesystem::path FreeName(const std::filesystem::path& wanted) {
    std::error_code ec;
    for (int n = 0; n < kMostNames; ++n) {
        const std::filesystem::path candidate = NumberedName(wanted, n);
        const auto status = std::filesystem::symlink_status(candidate, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return {};
        if (!std::filesystem::exists(status)) return candidate;
    }
    return {};
}

std::filesystem::path MoveToFreeName(const std::filesystem::path& file,
                                     const std::filesystem::path& wanted) {
    std::filesystem::path from = file;
    std::filesystem::path copy;
    for (int n = 0; n < kMostNames; ++n) {
        const std::filesystem::path candidate = NumberedName(wanted, n);
        const int error = MoveIfFree(from, candidate);
        if (error == 0) {
            if (!copy.empty()) ::unlink(file.c_str());
            return candidate;
        }
        if (error == EEXIST) continue;
        if (error != EXDEV || !copy.empty()) {
            if (!copy.empty()) ::unlink(copy.c_str());
            errno = error;
            return {};
        }
        // Another file system: a hidden copy beside the name is what moves into place.
        static std::atomic<unsigned> copies{0};
        copy = wanted.parent_path() / ("." + wanted.filename().string() + ".part-" +
                                       std::to_string(::getpid()) + "-" + std::to_string(copies++));
        std::error_code ec;
        if (!std::filesystem::copy_file(file, copy,
                                        std::filesystem::copy_options::overwrite_existing, ec)) {
            ::unlink(copy.c_str());
            errno = ec.value();
            return {};
        }
        from = copy;
        --n;  // the same name again, now from the copy
    }
    if (!copy.empty()) ::unlink(copy.c_str());
    errno = EEXIST;
    return {};
}

}  // namespace os
