#pragma once
// A lock file: an flock on an owner-only plain file (never through a symbolic link) that
// serialises threads and processes. Closing the file drops the lock, so a process that dies
// never leaves it held.

#include <filesystem>

namespace os {

class FileLock {
public:
    // Opens (creating 0600 when asked) the lock file; Valid() tells whether it could. A link,
    // a non-plain file, a file of another user or one its owner may not read and write is
    // refused (errno EACCES / ELOOP).
    explicit FileLock(const std::filesystem::path& path, bool create = true);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Valid() const { return m_fd >= 0; }
    int OpenError() const { return m_openError; }
    // Blocks until held; false with errno on failure.
    bool Lock();
    // Takes the lock when free; false (errno EWOULDBLOCK) when another holder has it.
    bool TryLock();
    void Unlock();

private:
    int m_fd = -1;
    int m_openError = 0;
};

// Holds an exclusive flock on a folder for a scope: serialises the product's writers of files in
// a folder that belongs to the user and other programs (the desktop's applications folder, the
// default-application list's folder) without leaving a lock file of ours there.
class ScopedFolderLock {
public:
    explicit ScopedFolderLock(const std::filesystem::path& folder);
    ~ScopedFolderLock();
    ScopedFolderLock(const ScopedFolderLock&) = delete;
    ScopedFolderLock& operator=(const ScopedFolderLock&) = delete;
    // False (errno set) when the folder could not be opened or locked.
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Holds an exclusive FileLock for a scope.
class ScopedFileLock {
public:
    explicit ScopedFileLock(const std::filesystem::path& path) : m_lock(path) {
        m_held = m_lock.Valid() && m_lock.Lock();
    }
    bool Held() const { return m_held; }

private:
    FileLock m_lock;
    bool m_held = false;
};

}  // namespace os
