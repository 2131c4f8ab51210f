/*
 * Provides a named lock that excludes both the threads of this process and other processes.
 * OpenState gives every lock of one name the same NamedMutexState, found through a registry or
 * built around a lock file. Acquire works in two stages: it claims the state for the calling
 * thread, then polls the lock file until no other process holds it. Release gives both back once
 * the thread's nested acquisitions are used up. Failures are reported through the last error, and
 * a failed opening also leaves a readable reason.
 */
#include "win32/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Anvelle/Logger.h"
#include "os/FileLock.h"
#include "os/ProductRoot.h"
#include "win32/LastError.h"
#include "win32/RuntimeFolder.h"

namespace win32 {

struct NamedMutexState {
    std::string name;
    std::unique_ptr<os::FileLock> file;  // the lock file; its flock is the cross-process lock
    std::mutex mutex;                    // guards owner and depth
    std::condition_variable released;
    // A default-constructed id means that the lock is free.
    std::thread::id owner;  // set while a thread of this process holds or is claiming the lock
    // Stays 0 while the owner is still polling the lock file and counts its nested acquisitions
    // afterwards.
    long depth = 0;
};

namespace {

std::mutex g_registryMutex;
// Weak pointers, so the registry never keeps a lock file open. An expired entry stays in the map
// until the name is opened again.
std::map<std::string, std::weak_ptr<NamedMutexState>> g_registry;  // guarded by g_registryMutex

// The registry mutex is held throughout, so two threads opening one name cannot each build a state
// with a lock file of its own. The create flag matters only when no live state exists.
std::shared_ptr<NamedMutexState> OpenState(const std::string& name, bool create,
                                           std::string& problem) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    if (auto existing = g_registry[name].lock()) return existing;

    std::string why;
    const auto folder = os::RuntimeFolder(&why);
    if (folder.empty()) {
        QX_LOG("ERROR: The runtime folder cannot be used (%s); refused.", why.c_str());
        problem = "the runtime folder cannot be used: " + why;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const auto path = folder / ("mutex-" + RuntimeFileName(name) + ".lock");
    auto file = std::make_unique<os::FileLock>(path, create);
    if (!file->Valid()) {
        const int error = file->OpenError();
        if (error == EACCES || error == ELOOP) {
            QX_LOG(
                "ERROR: The lock file of mutex %s is not a plain file of the current user; refused.",
                name.c_str());
            problem = path.string() +
                      " is not a plain file of the current user that it may read and write";
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        SetLastError(ErrorFromErrno(error));
        problem = path.string() + " cannot be opened (" + std::strerror(error) + ")";
        // Without create, a missing file is an ordinary answer (nobody has made the mutex), so it
        // is not logged.
        if (create || error != ENOENT)
            QX_LOG("ERROR: Cannot open the lock file of mutex %s (errno %d).", name.c_str(), error);
        return nullptr;
    }
    auto state = std::make_shared<NamedMutexState>();
    state->name = name;
    state->file = std::move(file);
    // Registered only once the file is open, so a failed attempt is never shared and the next one
    // starts afresh.
    g_registry[name] = state;
    return state;
}

}  // namespace

NamedMutexLock::NamedMutexLock(const std::string& name, bool create)
    : m_state(OpenState(name, create, m_problem)) {}

NamedMutexLock::~NamedMutexLock() = default;

bool NamedMutexLock::Acquire(DWORD timeoutMs) {
    if (!m_state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const bool forever = timeoutMs == kInfinite;
    // One deadline covers both stages: with 100 ms, a 60 ms wait for another thread leaves 40 ms
    // for polling the file.
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    const auto self = std::this_thread::get_id();

    // First win the lock among this process's threads...
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        // Only the thread itself can have stored its id here, so it already holds the file lock
        // and just nests deeper.
        if (m_state->owner == self) {
            ++m_state->depth;
            return true;
        }
        const auto isFree = [&] { return m_state->owner == std::thread::id(); };
        if (forever) {
            // Both waits test isFree first, so a time-out of 0 still claims a free lock.
            m_state->released.wait(lock, isFree);
        } else if (!m_state->released.wait_until(lock, deadline, isFree)) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        m_state->owner = self;  // claimed: other threads of this process wait on us
    }
    // ...then against other processes. flock has no time-out, so poll without blocking.
    for (;;) {
        // Called without the state's mutex, so other threads can meanwhile time out by themselves.
        // The claim in owner keeps them away from the file.
        if (m_state->file->TryLock()) {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->depth = 1;
            return true;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            QX_LOG("ERROR: flock failed on mutex %s (errno %d).", m_state->name.c_str(), error);
            SetLastError(ErrorFromErrno(error));
            break;
        }
        // Tested after the attempt, so a time-out of 0 still makes one try. With 12 ms, tries come
        // at about 0, 5, 10 and 15 ms.
        if (!forever && Clock::now() >= deadline) {
            SetLastError(ERROR_TIMEOUT);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached only on failure: the claim is withdrawn and one waiting thread may try in turn.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->owner = std::thread::id();
    m_state->released.notify_one();
    return false;
}

bool NamedMutexLock::Release() {
    if (!m_state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->owner != std::this_thread::get_id() || m_state->depth == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    // Three Acquires take depth to 3, and only the third Release reaches 0 and frees the lock.
    if (--m_state->depth == 0) {
        // Done before the state is marked free and under its mutex: the threads share one
        // FileLock, so a late Unlock would drop the next holder's lock.
        m_state->file->Unlock();
        m_state->owner = std::thread::id();
        m_state->released.notify_one();
    }
    return true;
}

}  // namespace win32
