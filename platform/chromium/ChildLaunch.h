#pragma once
// What a Chromium process the station starts gets from it: its argument vector, its log file as
// standard output and error, /dev/null as standard input. All of it is made before fork, so the
// child runs only async-signal-safe calls between fork and exec.
//
// Chromium keeps some files outside its profile, under the user's XDG folders (crash reports in
// ~/.config/chromium/Crash Reports, whatever --crash-dumps-dir says; a dconf cache): the child's
// XDG_CONFIG_HOME and XDG_CACHE_HOME point beside its profile (the folder holding the
// --user-data-dir), so everything the engine writes stays under the product root. So does its
// HOME, an owner-only folder there: Chromium reads the user's certificate store from
// ~/.pki/nssdb and, finding a client certificate there for a server that asks for one, shows
// its own picker (headless, an unseen one the request waits on for good), where the station's
// answer is "no certificate"; its store is empty instead. The X server's authorization file
// stays the user's (XAUTHORITY, which Xlib otherwise looks for in HOME).

#include <string>
#include <vector>

namespace chromium_engine {

class ChildLaunch {
public:
    ChildLaunch(const std::string& binary, const std::vector<std::string>& args,
                const std::string& logPath);
    ~ChildLaunch();  // the parent's copies of the two files
    ChildLaunch(const ChildLaunch&) = delete;
    ChildLaunch& operator=(const ChildLaunch&) = delete;

    // In the child: stdin from /dev/null, stdout and stderr to the log.
    void SetStandardStreams() const;
    // In the child: closes every descriptor from firstToClose up, unblocks all signals and
    // executes the binary; exits 127 when that fails. Never returns.
    [[noreturn]] void Exec(int firstToClose);

private:
    std::vector<std::string> m_argvText;
    std::vector<char*> m_argv;
    std::vector<std::string> m_envText;
    std::vector<char*> m_env;
    int m_logFd = -1;
    int m_nullFd = -1;
};

}  // namespace chromium_engine
