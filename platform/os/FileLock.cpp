#include "os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace os {

FileLock::FileLock(const std::filesystem::path& path, bool create) {
    const int fd = ::open(
        path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        m_openError = errno;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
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

}  // namespace os
