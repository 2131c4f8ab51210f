#pragma once
// The records on the socket of a process's windows (RemoteWindows.h): a request, the bytes it
// carries (WM_COPYDATA's data, WM_SETTEXT's text), then the answer, followed for WM_GETTEXT by
// the text it brought back (`result` bytes). The listener trusts none of it but the peer's
// credentials, which the kernel gives.

#include <cstdint>

namespace win32::remote_wire {

constexpr std::uint32_t kMagic = 0x57574D31;  // "WWM1"
constexpr std::uint32_t kMaxData = 16 * 1024 * 1024;

#pragma pack(push, 1)
struct Request {
    std::uint32_t magic = kMagic;
    std::int32_t op = 0;  // RemoteOp
    std::uint64_t hwnd = 0;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint32_t timeoutMs = 0;
    std::uint64_t copyDataTag = 0;  // COPYDATASTRUCT::dwData
    std::uint32_t dataLength = 0;   // bytes that follow
};
struct Response {
    std::int32_t ok = 0;
    std::int32_t timedOut = 0;
    std::int64_t result = 0;
};
#pragma pack(pop)

}  // namespace win32::remote_wire
