#pragma once
// Starts a program of the build with a few variables of its environment set, as a person's
// shell would, and answers its pid (the child ends with 127 if the program cannot be run).

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline pid_t StartProgram(const std::string& exe,
                          const std::vector<std::pair<std::string, std::string>>& env) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::string copy = exe;
        char* argv[] = {copy.data(), nullptr};
        execv(exe.c_str(), argv);
        _exit(127);
    }
    return pid;
}

// The environment of a headless station on Chromium beside the sample environment: its root, the
// registrar's socket, and this run's loopback certificate trusted by its Chromium only.
inline std::vector<std::pair<std::string, std::string>> HeadlessStationEnvironment(
    const std::string& root, const std::string& registrarSocket, const std::string& spkiHash,
    const std::string& extraChromiumFlags = "") {
    return {{"WARDMERE_ROOT", root},
            {"WARDMERE_ENGINE", "chromium"},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""},
            {"WARDMERE_SIP_REGISTRAR", registrarSocket},
            {"WARDMERE_CHROMIUM_FLAGS",
             "--disable-features=LocalNetworkAccessChecks "
             "--ignore-certificate-errors-spki-list=" +
                 spkiHash + " " + extraChromiumFlags}};
}

}  // namespace bench
