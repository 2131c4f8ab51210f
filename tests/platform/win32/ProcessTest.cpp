/*
 * Exercises process creation, waiting and ending, command-line splitting, shell launches and
 * special folders, using real child processes and files. The process tests start a small program,
 * wait on its handle with a time limit and check how it ended; one of them knows just the pid of a
 * process started by other means. The shell tests swap in a handler or put a fake opener on PATH;
 * both are shared by the whole test program and have to be put back.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/TempProductRoot.h"
#include "win32/Process.h"
#include "win32/ShellFolders.h"

extern char** environ;

namespace {

TEST(ProcessTest, CreateProcessWaitAndExitCode) {
    // The quotes make exit 3 one argument; without them sh would run a bare exit with 3 as its $0
    // and return 0. A writable array is used because the parameter is not const.
    char commandLine[] = "/bin/sh -c \"exit 3\"";
    STARTUPINFOA startup;
    PROCESS_INFORMATION info;
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

TEST(ProcessTest, TerminateGivesTheRequestedExitCode) {
    char commandLine[] = "sleep 30";
    STARTUPINFOA startup;
    PROCESS_INFORMATION info;
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info));
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    // Asking for the code of a running process succeeds and yields STILL_ACTIVE.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 50), WAIT_TIMEOUT);
    // A second handle from OpenProcess sees the same end.
    HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, info.dwProcessId);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(TerminateProcess(opened, 7));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(opened);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

TEST(ProcessTest, WaitOnAnotherProgramsProcessWakesWhenItEnds) {
    // Started around the stand-in, as another program's process would be: only its pid is
    // known here, and it stays unreaped (a zombie still answers kill(pid, 0)) until the end.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    // The child must drop its copy of the write end, or cat would hold its own input open and
    // never see the end.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    char program[] = "cat";
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
    ::close(input[1]);  // cat reads the end of its input and exits
    EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
    CloseHandle(process);
    ::waitpid(pid, nullptr, 0);
}

TEST(ProcessTest, MissingProgramFails) {
    char commandLine[] = "/nonexistent/program";
    STARTUPINFOA startup;
    PROCESS_INFORMATION info;
    EXPECT_FALSE(CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &startup, &info));
    // This number lies far above the pids Linux gives out, so no process can have it.
    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x7ffffff0), nullptr);
}

TEST(ProcessTest, SplitCommandLineFollowsWindowsQuoting) {
    // Backslashes are special only before a quote. In a\\"b c" the pair gives one backslash and
    // the quote opens a quoted part, so the result is a\b c, while \" is a literal quote. Empty
    // quotes make an empty argument, but an empty line makes none.
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"C:\\Program Files\\x.exe\" -user bob", {"C:\\Program Files\\x.exe", "-user", "bob"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"\" x", {"", "x"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win32::SplitCommandLine(c.line), c.args) << c.line;
        // Joining may quote differently from the original line, so the round trip compares
        // arguments, not text.
        EXPECT_EQ(win32::SplitCommandLine(win32::JoinCommandLine(c.args)), c.args) << c.line;
    }
}

TEST(ProcessTest, ShellHandlerSeesTheRequestAndFailureIsReported) {
    std::vector<win32::ShellRequest> seen;
    auto previous = win32::SetShellHandler([&](const win32::ShellRequest& r) {
        seen.push_back(r);
        // 1 accepts the request and 0 refuses it; callers see this as an instance value above 32
        // or at most 32.
        return r.file.rfind("mailto:", 0) == 0 ? 1u : 0u;
    });
    EXPECT_GT(reinterpret_cast<LONG_PTR>(
                  ShellExecuteA(nullptr, "Open", "mailto:a@b.c", nullptr, nullptr, SW_SHOWNORMAL)),
              32);
    SHELLEXECUTEINFOA info;
    info.lpFile = "unknown.xyz";
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_LE(reinterpret_cast<LONG_PTR>(info.hInstApp), 32);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].verb, "Open");
    EXPECT_EQ(seen[0].show, SW_SHOWNORMAL);
    // The handler holds a reference to seen, which dies with this test, so it must not stay
    // installed.
    win32::SetShellHandler(previous);
}

TEST(ProcessTest, ShellHandsAnExecutableDocumentToTheOpenerAndNeverRunsIt) {
    TempProductRoot root;
    const auto bin = root.Path() / "bin";
    std::filesystem::create_directories(bin);
    const auto opened = root.Path() / "opened.txt";
    const auto ran = root.Path() / "ran.txt";
    {
        std::ofstream s(bin / "xdg-open");
        s << "#!/bin/sh\necho \"$*\" > \"" << opened.string() << "\"\n";
    }
    const auto document = root.Path() / "report.pdf";  // a script, as a stick may carry one
    {
        std::ofstream s(document);
        s << "#!/bin/sh\ntouch \"" << ran.string() << "\"\n";
    }
    for (const auto& file : {bin / "xdg-open", document})
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // With only this directory on PATH, the script above is the xdg-open that gets found.
    setenv("PATH", bin.c_str(), 1);
    SHELLEXECUTEINFOA info;
    // Asks for the process handle in hProcess; without it there would be nothing to wait on below.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = document.c_str();
    info.lpParameters = "--x";
    const bool started = ShellExecuteExA(&info);
    setenv("PATH", savedPath.c_str(), 1);
    // Asserted only after PATH is restored, since a failed assert leaves the test at once.
    ASSERT_TRUE(started);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    std::ifstream in(opened);
    std::string line;
    std::getline(in, line);
    // The opener wrote all its arguments on this line, so equality also shows that --x was not
    // passed on.
    EXPECT_EQ(line, document.string());
    EXPECT_FALSE(std::filesystem::exists(ran));
}

TEST(SpecialFoldersTest, FoldersLiveUnderTheProductRoot) {
    TempProductRoot root;
    char path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path),
              S_FALSE);  // not made yet
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, path),
              S_OK);
    EXPECT_EQ(std::string(path), (root.Path() / "Documents").string());
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), S_FALSE);
    // The path is filled in even though S_FALSE reports the folder as missing.
    EXPECT_EQ(std::string(path), (root.Path() / "ProgramData").string());
    EXPECT_EQ(SHGetFolderPathA(nullptr, 0x7f, nullptr, 0, path), E_INVALIDARG);
}

}  // namespace
