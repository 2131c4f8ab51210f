/*
 * Starts a child process from one command line and either passes its handle to the caller, who
 * must then close it, or closes it at once. Closing a handle does not end the child.
 */
#include <string>
#include <vector>

#include "Anvelle/Logger.h"
#include "Cindral/QxUtil.h"
#include "win32/Process.h"

bool QxUtil::runProcess(const char* commandLine, const char* directory, unsigned flags, int show,
                        HANDLE* process) {
    if (!commandLine || !*commandLine) {
        QX_LOG("%s", "ERROR: no command line to run");
        return false;
    }
    // CreateProcessA takes a writable command line, so it gets a copy, including the final NUL.
    std::vector<char> line(commandLine,
                           commandLine + std::char_traits<char>::length(commandLine) + 1);
    STARTUPINFOA startup;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION info;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, directory,
                        &startup, &info)) {
        QX_LOG("ERROR: could not start \"%s\"", commandLine);
        return false;
    }
    if (process)
        *process = info.hProcess;
    else
        CloseHandle(info.hProcess);
    if (info.hThread) CloseHandle(info.hThread);
    return true;
}
