#include "chromium/ChildLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace chromium_engine {

ChildLaunch::ChildLaunch(const std::string& binary, const std::vector<std::string>& args,
                         const std::string& logPath)
    : m_argvText{binary} {
    m_argvText.insert(m_argvText.end(), args.begin(), args.end());
    for (std::string& a : m_argvText) m_argv.push_back(a.data());
    m_argv.push_back(nullptr);
    m_logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    m_nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

ChildLaunch::~ChildLaunch() {
    if (m_logFd >= 0) ::close(m_logFd);
    if (m_nullFd >= 0) ::close(m_nullFd);
}

void ChildLaunch::SetStandardStreams() const {
    if (m_nullFd >= 0) ::dup2(m_nullFd, 0);
    if (m_logFd >= 0) {
        ::dup2(m_logFd, 1);
        ::dup2(m_logFd, 2);
    }
}

void ChildLaunch::Exec(int firstToClose) {
    ::close_range(static_cast<unsigned>(firstToClose), ~0U, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(m_argv[0], m_argv.data());
    ::_exit(127);
}

}  // namespace chromium_engine
