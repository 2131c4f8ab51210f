/*
 * Tests whether a display server is listening by opening a connection and closing it at once,
 * without exchanging any X11 or Wayland data. UnreachableDisplay picks the variable to check and
 * turns a failure into a message. X displays are parsed into a local socket or a TCP port, while
 * Wayland names go straight to the local socket test.
 */
#include "chromium/DisplayServer.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace chromium_engine {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A local socket by path, or in the abstract namespace when abstract (the X server listens on
// both; a container may only share one of them).
bool LocalAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // A path that fills sun_path is refused, not cut short, so a zero byte still follows the name.
    if (path.size() + offset >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // The exact length matters for an abstract name, where trailing zeros would count as part of
    // it.
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

bool TcpAnswers(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        // An address family the system cannot open is skipped, and the next resolved address is
        // tried.
        if (fd < 0) continue;
        ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return ok;
}

// DISPLAY is [host]:number[.screen]; an empty host or "unix" is the local socket.
bool XDisplayAnswers(const std::string& display) {
    // The last colon splits host from number: "localhost:10.0" gives host "localhost" and number
    // "10", hence port 6010.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    const std::string number = rest.substr(0, rest.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    if (host.empty() || host == "unix") {
        const std::string socket = "/tmp/.X11-unix/X" + number;
        return LocalAnswers(socket, false) || LocalAnswers(socket, true);
    }
    return TcpAnswers(host, 6000 + std::atoi(number.c_str()));
}

}  // namespace

std::string UnreachableDisplay() {
    const std::string display = Env("DISPLAY");
    if (!display.empty()) {
        // A non-empty DISPLAY decides alone; WAYLAND_DISPLAY is not tried when it fails.
        if (XDisplayAnswers(display)) return {};
        return "no display server answers at DISPLAY=" + display;
    }
    const std::string wayland = Env("WAYLAND_DISPLAY");
    // With neither variable set there is no server to test, so no problem is reported.
    if (wayland.empty()) return {};
    const std::string socket = wayland[0] == '/' ? wayland : Env("XDG_RUNTIME_DIR") + "/" + wayland;
    if (LocalAnswers(socket, false)) return {};
    return "no display server answers at WAYLAND_DISPLAY=" + wayland;
}

}  // namespace chromium_engine
