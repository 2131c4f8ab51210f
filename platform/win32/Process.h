#pragma once
// Starting, waiting for and ending processes, and the shell's "open" action.
// A process handle is signalled when the process ends; child processes are reaped by a
// waiter thread, others (OpenProcess) are polled.

#include <functional>
#include <string>
#include <vector>

#include "win32/Constants.h"
#include "win32/Sync.h"
#include "win32/Types.h"

struct STARTUPINFOA {
    DWORD cb = sizeof(STARTUPINFOA);
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
};
struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;  // signalled with the process (we do not track threads)
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

// applicationName may be null (then the first word of commandLine, quoted or not, is the
// program, searched in PATH). The command line is split with Windows quoting rules.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine,
                    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation);
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// SIGKILL; the handle's exit code becomes `exitCode`. On GetCurrentProcess() ends this process.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);  // STILL_ACTIVE while running
HANDLE GetCurrentProcess();                                 // pseudo handle, never closed
// This process's arguments (from /proc/self/cmdline) as one Windows command line.
LPSTR GetCommandLineA();
DWORD GetProcessId(HANDLE process);

// ---- Shell ----
struct SHELLEXECUTEINFOA {
    DWORD cbSize = sizeof(SHELLEXECUTEINFOA);
    ULONG fMask = 0;
    HWND hwnd = nullptr;
    LPCSTR lpVerb = nullptr;
    LPCSTR lpFile = nullptr;
    LPCSTR lpParameters = nullptr;
    LPCSTR lpDirectory = nullptr;
    int nShow = 0;
    HINSTANCE hInstApp = nullptr;
    HANDLE hProcess = nullptr;
};
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_NOASSOC = 31;

// Result above 32 on success; otherwise an SE_ERR_ code.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);
inline HINSTANCE ShellExecute(HWND h, LPCSTR v, LPCSTR f, LPCSTR p, LPCSTR d, int s) {
    return ShellExecuteA(h, v, f, p, d, s);
}
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);
inline BOOL ShellExecuteEx(SHELLEXECUTEINFOA* info) {
    return ShellExecuteExA(info);
}

namespace win32 {

struct ShellRequest {
    std::string verb;  // "" for the default action
    std::string file;  // program, document or URL
    std::string parameters;
    std::string directory;
    int show = 0;
};

// The shell action: the default hands the file or URL to xdg-open and never runs the file
// itself (the parameters are not used); without xdg-open it fails with SE_ERR_NOASSOC and logs.
// Returns the started process's id (or 1 when none is known), 0 on failure.
// Tests install a handler to read what was asked; nullptr restores the default.
using ShellHandler = std::function<DWORD(const ShellRequest&)>;
ShellHandler SetShellHandler(ShellHandler handler);

// Splits a Windows command line (quotes, backslashes before quotes) into arguments.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// The reverse: quotes what needs it, so SplitCommandLine gives `args` back.
std::string JoinCommandLine(const std::vector<std::string>& args);

}  // namespace win32
