/*
 * Looks up the host name or the login name and hands it out through a caller-sized buffer. The
 * computer-name calls start from gethostname, and only the domain and fully qualified forms go on
 * to the resolver, which can block on the network. Each successful lookup ends in CopyOut, which
 * applies the size rules.
 */
#include "win32/ComputerName.h"

#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "win32/LastError.h"

namespace {

constexpr size_t kNetBiosNameLength = 15;

bool HostName(std::string& name) {
    char buffer[256] = {};
    // One byte less than the zeroed buffer, so a name cut by gethostname still ends in a NUL.
    if (::gethostname(buffer, sizeof buffer - 1) != 0) {
        SetLastError(win32::ErrorFromErrno(errno));
        return false;
    }
    name = buffer;
    return true;
}

// The canonical name the resolver gives the host name; the host name itself when the resolver
// knows no better (a machine without a domain).
std::string FullyQualified(const std::string& host) {
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    std::string name = host;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) {
        if (found->ai_canonname && *found->ai_canonname) name = found->ai_canonname;
        ::freeaddrinfo(found);
    }
    return name;
}

// Copies with the Windows size contract; `countTerminator` selects GetUserName's form.
BOOL CopyOut(const std::string& value, LPSTR buffer, LPDWORD size, bool countTerminator) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For "front" needed is 6: a size of 5 fails and is set to 6, while on success it becomes 5,
    // or 6 when the terminator counts.
    const DWORD needed = static_cast<DWORD>(value.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(countTerminator ? ERROR_INSUFFICIENT_BUFFER : ERROR_MORE_DATA);
        return FALSE;
    }
    std::memcpy(buffer, value.c_str(), needed);
    *size = countTerminator ? needed : needed - 1;
    return TRUE;
}

}  // namespace

BOOL GetComputerNameExA(COMPUTER_NAME_FORMAT format, LPSTR buffer, LPDWORD size) {
    std::string host;
    if (!HostName(host)) return FALSE;
    std::string value;
    switch (format) {
        case ComputerNameNetBIOS:
            // A NetBIOS name has at most 15 characters: longer host names are cut there, so
            // a 16-character buffer always holds it.
            value = host.substr(0, std::min(host.find('.'), kNetBiosNameLength));
            break;
        case ComputerNameDnsHostname:
            // Without a dot, find gives npos and substr takes the whole name.
            value = host.substr(0, host.find('.'));
            break;
        case ComputerNameDnsFullyQualified:
            value = FullyQualified(host);
            break;
        case ComputerNameDnsDomain: {
            const std::string full = FullyQualified(host);
            const auto dot = full.find('.');
            // "front.example.org" gives "example.org"; a name without a dot gives an empty domain,
            // which still succeeds.
            value = dot == std::string::npos ? "" : full.substr(dot + 1);
            break;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
    return CopyOut(value, buffer, size, false);
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
    return GetComputerNameExA(ComputerNameNetBIOS, buffer, size);
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system sets no limit, hence the fallback size.
    std::vector<char> storage(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, storage.data(), storage.size(), &found);
    // getpwuid_r returns its error number instead of setting errno; 0 with a null result means the
    // user has no entry.
    if (error != 0 || !found || !found->pw_name) {
        SetLastError(error != 0 ? win32::ErrorFromErrno(error) : ERROR_NOT_FOUND);
        return FALSE;
    }
    return CopyOut(found->pw_name, buffer, size, true);
}
