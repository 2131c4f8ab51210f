#pragma once
// Named pipes ("\\.\pipe\<name>") in message mode, over Unix SOCK_SEQPACKET sockets in the
// owner-only runtime folder (win32/RuntimeFolder.h): <run>/pipe-<name>.sock, mode 0600.
//
// Only the current user reaches a pipe: the folder and the socket are the user's alone, a
// server refuses every client whose peer credentials (SO_PEERCRED) name another user, and a
// client refuses a server of another user (IsPeerAllowed). A socket path left by someone else
// (a symbolic link, another owner, not a socket) is refused, never reused or replaced; a stale
// socket of our own (its server has gone) is replaced. The security attributes given to
// CreateNamedPipe are not needed for that and are ignored.
//
// Server: CreateNamedPipeA makes an instance (instances of one name share the socket; more than
// maxInstances fail with ERROR_PIPE_BUSY, as does a name another process serves). With an
// OVERLAPPED, ConnectNamedPipe returns FALSE/ERROR_IO_PENDING and sets the OVERLAPPED's event
// (win32/Sync.h) once a client has connected; without one it blocks. ReadFile gives one message;
// a message longer than the buffer fails with ERROR_MORE_DATA (the rest is dropped), a client
// that has gone with ERROR_BROKEN_PIPE, an instance without client with ERROR_PIPE_LISTENING.
// DisconnectNamedPipe drops the client; the instance may connect again. CloseHandle ends it.
// Client: CreateFileA(pipe name, ...) connects (ERROR_FILE_NOT_FOUND when nobody serves it);
// each WriteFile is one message. Reads and writes complete at once, also with an OVERLAPPED.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "os/LocalSocket.h"
#include "win32/LastError.h"
#include "win32/Sync.h"
#include "win32/Types.h"

struct OVERLAPPED {
    ULONG_PTR Internal = 0;      // status of the operation
    ULONG_PTR InternalHigh = 0;  // bytes transferred
    DWORD Offset = 0;
    DWORD OffsetHigh = 0;
    HANDLE hEvent = nullptr;
};
using LPOVERLAPPED = OVERLAPPED*;

constexpr DWORD PIPE_ACCESS_INBOUND = 0x00000001;
constexpr DWORD PIPE_ACCESS_OUTBOUND = 0x00000002;
constexpr DWORD PIPE_ACCESS_DUPLEX = 0x00000003;
constexpr DWORD FILE_FLAG_FIRST_PIPE_INSTANCE = 0x00080000;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
constexpr DWORD PIPE_TYPE_BYTE = 0x00000000;
constexpr DWORD PIPE_TYPE_MESSAGE = 0x00000004;
constexpr DWORD PIPE_READMODE_BYTE = 0x00000000;
constexpr DWORD PIPE_READMODE_MESSAGE = 0x00000002;
constexpr DWORD PIPE_WAIT = 0x00000000;
constexpr DWORD PIPE_NOWAIT = 0x00000001;
constexpr DWORD PIPE_REJECT_REMOTE_CLIENTS = 0x00000008;
constexpr DWORD PIPE_UNLIMITED_INSTANCES = 255;
constexpr DWORD NMPWAIT_USE_DEFAULT_WAIT = 0x00000000;
constexpr DWORD NMPWAIT_WAIT_FOREVER = 0xFFFFFFFF;
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD OPEN_EXISTING = 3;

HANDLE CreateNamedPipeA(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                        DWORD outBufferSize, DWORD inBufferSize, DWORD defaultTimeout,
                        LPSECURITY_ATTRIBUTES security);
BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped);
BOOL DisconnectNamedPipe(HANDLE pipe);
// The data of a WriteFile is with the peer when it returns: nothing is left to flush.
BOOL FlushFileBuffers(HANDLE pipe);
// Pipe names only; any other name fails with ERROR_NOT_SUPPORTED (and a log line).
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flags, HANDLE templateFile);
// Waits until a server of the name exists (at most timeoutMs; the default wait is 50 ms).
BOOL WaitNamedPipeA(LPCSTR name, DWORD timeoutMs);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD* bytesRead,
              LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               LPOVERLAPPED overlapped);
// Client side: the process id of the pipe's server, as the kernel gave it at connection.
BOOL GetNamedPipeServerProcessId(HANDLE pipe, ULONG* serverProcessId);
// The bytes of a finished overlapped read or write.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, DWORD* bytesTransferred, BOOL wait);

inline HANDLE CreateNamedPipe(LPCSTR n, DWORD o, DWORD p, DWORD m, DWORD out, DWORD in, DWORD t,
                              LPSECURITY_ATTRIBUTES s) {
    return CreateNamedPipeA(n, o, p, m, out, in, t, s);
}
inline HANDLE CreateFile(LPCSTR n, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD c, DWORD f,
                         HANDLE t) {
    return CreateFileA(n, a, s, sa, c, f, t);
}
inline BOOL WaitNamedPipe(LPCSTR n, DWORD t) {
    return WaitNamedPipeA(n, t);
}

namespace win32 {

// The peer check both ends make (os/LocalSocket.h): only the same user may use a pipe.
using os::IsPeerAllowed;
using os::PeerCredentials;

// Waits until a message (or the peer's close) is ready to read on a connected instance or a
// client's pipe. FALSE with ERROR_TIMEOUT when nothing came within timeoutMs: the server drops
// a client that connects and stays silent, and a client never blocks on a server that does not
// answer.
BOOL WaitPipeReadable(HANDLE pipe, DWORD timeoutMs);

// Client side, after writing: waits until the server has closed the connection. TRUE when it
// closed having read every message; FALSE with ERROR_PIPE_NOT_CONNECTED when it dropped the
// connection with a message unread (send again), ERROR_TIMEOUT after the time-out, or
// ERROR_INVALID_DATA when the server answered instead of closing.
BOOL WaitForPipeServerDone(HANDLE pipe, DWORD timeoutMs);

// The socket of a pipe name; empty when the name is not "\\.\pipe\<name>" or the runtime folder
// cannot be used.
std::filesystem::path PipeSocketPath(const std::string& pipeName);

}  // namespace win32
