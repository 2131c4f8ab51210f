/*
 * Tests what start-up depends on by trying it: a file is written under the product root, and the
 * network configuration is read and parsed. Each function returns at the first problem with a
 * sentence part for the user, or an empty string when there is none.
 */
#include "apps/Wardmere/Shell/StartPreconditions.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Anvelle/NetworkEnvironment.h"
#include "os/File.h"
#include "win32/ProductRoot.h"

namespace StartPreconditions {

namespace fs = std::filesystem;

std::string ProductRootProblem() {
    const fs::path root = win32::ProductRoot();
    std::error_code ec;
    fs::create_directories(root, ec);
    // An existing folder is no error for create_directories; ec is set when the path cannot be
    // made.
    if (ec) return "the product folder " + root.string() + " cannot be made (" + ec.message() + ")";
    // Permissions alone do not tell (root ignores them; a read-only mount does not show in
    // them): a file is made and removed.
    const fs::path probe = root / (".write-check-" + std::to_string(::getpid()));
    {
        // The inner block closes the file before it is removed. Flushing forces the byte out of
        // the stream's buffer, so a full disk shows up here too.
        std::ofstream out(probe);
        if (!out || !(out << "x") || !out.flush()) {
            // errno is copied to text first, because the removal that follows may change it.
            const std::string why = std::strerror(errno);
            fs::remove(probe, ec);
            return "the product folder " + root.string() + " cannot be written (" + why + ")";
        }
    }
    fs::remove(probe, ec);
    return {};
}

std::string NetworkEnvironmentProblem() {
    const std::string path = NetworkEnvironment::ConfigFilePath();
    std::string text;
    // The read is limited to 16 MiB (16 x 1024 x 1024 bytes).
    const os::ReadResult read = os::ReadRegularFile(path, &text, 16u * 1024 * 1024);
    if (read == os::ReadResult::Missing)
        return "the network environment " + path +
               " is missing (it names the web-application host, service 6)";
    if (read != os::ReadResult::Ok)
        return "the network environment " + path + " cannot be read (" + os::Describe(read) + ")";
    NetworkEnvironmentConfig config;
    if (!config.LoadFromJson(text))
        return "the network environment " + path + " is damaged (not valid JSON of services)";
    if (config.GetHost(NetworkServices::LocalWebApp, 0).empty())
        return "the network environment " + path +
               " names no web-application host (service 6, platform 0)";
    return {};
}

}  // namespace StartPreconditions
