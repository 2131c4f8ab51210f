#include "win32/LockedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "Anvelle/Logger.h"

namespace win32 {
namespace {

class FlockGuard {
public:
    explicit FlockGuard(const std::filesystem::path& lockPath) {
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FlockGuard() {
        if (m_fd >= 0) ::close(m_fd);  // closing drops the lock
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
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

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::string();
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

bool EditFileLocked(const std::filesystem::path& file, const std::function<bool(std::string&)>& edit,
                    unsigned int newFileMode) {
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    FlockGuard lock(folder / ("." + file.filename().string() + ".lock"));
    if (!lock.Held()) {
        QX_LOG("ERROR: Cannot lock %s (errno %d).", file.c_str(), errno);
        return false;
    }
    auto text = ReadWholeFile(file);
    if (!text) {
        QX_LOG("ERROR: Cannot read %s.", file.c_str());
        return false;
    }
    if (!edit(*text)) return false;

    struct stat info {};
    const mode_t mode = ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : newFileMode;
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        QX_LOG("ERROR: Cannot create a temporary file beside %s (errno %d).", file.c_str(), errno);
        return false;
    }
    const bool written = WriteAll(fd, *text) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        QX_LOG("ERROR: Cannot write %s (errno %d).", file.c_str(), written ? errno : writeError);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace win32
