// Second process of the named-object tests.
//   hold-mutex <name>              take the named mutex without waiting; print "held" (and keep it
//                                  until killed) or "busy"
//   write-registry <prefix> <n>    write DWORD values <prefix>0..<prefix>n-1 = index under
//                                  HKEY_LOCAL_MACHINE\SOFTWARE\Quellin\Shared; print "done"
//   send-pipe <pipe name> <text>   connect to the pipe, write the text as one message; print
//                                  "sent", or "failed <error>"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Anvelle/NamedMutex.h"
#include "win32/NamedPipe.h"
#include "win32/Registry.h"

namespace {
int HoldMutex(const char* name) {
    NamedMutex mutex(name, false, false);
    if (!mutex.Take(0, 0)) {
        std::puts("busy");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    for (;;) ::pause();
}

int WriteRegistry(const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quellin\\Shared", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return 1;
        const DWORD value = static_cast<DWORD>(i);
        const std::string name = prefix + std::to_string(i);
        const LSTATUS status = RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                              reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS) return 1;
    }
    std::puts("done");
    return 0;
}
int SendPipe(const char* name, const std::string& text) {
    HANDLE pipe =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (pipe == INVALID_HANDLE_VALUE ||
        !WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
        std::printf("failed %u\n", GetLastError());
        return 1;
    }
    std::puts("sent");
    std::fflush(stdout);
    char reply[16];
    ReadFile(pipe, reply, sizeof reply, &written, nullptr);  // waits until the server disconnects
    CloseHandle(pipe);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold-mutex" && argc > 2) return HoldMutex(argv[2]);
    if (mode == "write-registry" && argc > 3) return WriteRegistry(argv[2], std::atoi(argv[3]));
    if (mode == "send-pipe" && argc > 3) return SendPipe(argv[2], argv[3]);
    return 2;
}
