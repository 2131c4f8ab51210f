/*
 * Prepares everything a Chromium process needs before fork, then hands it over in the child. The
 * constructor fills the argument and environment texts, takes pointers to them and opens the log
 * and /dev/null; after fork the child calls SetStandardStreams and then Exec, which replaces it.
 * The pointer arrays end in null and point into the text vectors, so those texts must not change
 * once the pointers are taken.
 */
#include "chromium/ChildLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace chromium_engine {

ChildLaunch::ChildLaunch(const std::string& binary, const std::vector<std::string>& args,
                         const std::string& logPath)
    : m_argvText{binary} {
    m_argvText.insert(m_argvText.end(), args.begin(), args.end());
    for (std::string& a : m_argvText) m_argv.push_back(a.data());
    m_argv.push_back(nullptr);
    std::filesystem::path home;
    const std::string kProfile = "--user-data-dir=";
    for (const std::string& a : args)
        if (a.rfind(kProfile, 0) == 0)
            home = std::filesystem::path(a.substr(kProfile.size())).parent_path();
    // Without a profile argument home is empty and the environment passes through whole; with one,
    // the three variables set below are left out here, so that none appears twice.
    for (char** e = environ; e && *e; ++e)
        if (home.empty() ||
            (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 &&
             std::strncmp(*e, "XDG_CACHE_HOME=", 15) != 0 && std::strncmp(*e, "HOME=", 5) != 0))
            m_envText.emplace_back(*e);
    if (!home.empty()) {
        m_envText.push_back("XDG_CONFIG_HOME=" + (home / "chromium-config").string());
        m_envText.push_back("XDG_CACHE_HOME=" + (home / "chromium-cache").string());
        const std::filesystem::path chromiumHome = home / "chromium-home";
        std::error_code ec;
        std::filesystem::create_directories(chromiumHome, ec);
        std::filesystem::permissions(chromiumHome, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        m_envText.push_back("HOME=" + chromiumHome.string());
        // getenv still reads the station's own HOME: with /home/u and no XAUTHORITY set, the child
        // gets /home/u/.Xauthority.
        const char* userHome = std::getenv("HOME");
        if (!std::getenv("XAUTHORITY") && userHome && *userHome)
            m_envText.push_back("XAUTHORITY=" +
                                (std::filesystem::path(userHome) / ".Xauthority").string());
    }
    for (std::string& e : m_envText) m_env.push_back(e.data());
    m_env.push_back(nullptr);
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
    // The signal mask survives exec, so signals blocked at the fork would stay blocked in
    // Chromium.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(m_argv[0], m_argv.data(), m_env.data());
    ::_exit(127);
}

}  // namespace chromium_engine
