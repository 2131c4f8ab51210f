/*
 * Locks files and folders with flock on a descriptor that stays open as long as the object.
 * FileLock only opens and checks, leaving Lock, TryLock and Unlock to the caller, while
 * ScopedFolderLock takes the lock in its constructor. A descriptor of -1 marks an object that
 * cannot lock, and a wait broken by a signal is resumed.
 */
#include "os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace os {

FileLock::FileLock(const std::filesystem::path& path, bool create) {
    // O_NOFOLLOW makes a link at the path fail with ELOOP.
    const int fd = ::open(
        path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        m_openError = errno;
        return;
    }
    struct stat info {};
    // The owner's own read and write bits count even for root, who may open any file: a lock
    // file someone made unreadable is not one to use.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)) {
        ::close(fd);
        m_openError = errno = EACCES;
        return;
    }
    m_fd = fd;
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd);  // drops the flock with it
}

bool FileLock::Lock() {
    if (m_fd < 0) {
        // errno may have changed since the constructor ran, so the stored cause is put back.
        errno = m_openError ? m_openError : EBADF;
        return false;
    }
    while (::flock(m_fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool FileLock::TryLock() {
    if (m_fd < 0) {
        errno = m_openError ? m_openError : EBADF;
        return false;
    }
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return false;
    return true;
}

void FileLock::Unlock() {
    if (m_fd >= 0) ::flock(m_fd, LOCK_UN);
}

ScopedFolderLock::ScopedFolderLock(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return;
        }
    }
    // Set only once the lock is taken, so Held() means locked and not merely opened.
    m_fd = fd;
}

ScopedFolderLock::~ScopedFolderLock() {
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace os
