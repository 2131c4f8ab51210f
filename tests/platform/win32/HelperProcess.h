#pragma once
// Runs the named-objects helper program with arguments and reads its first output line.

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

struct HelperProcess {
    pid_t pid = -1;
    int output = -1;

    explicit HelperProcess(std::vector<std::string> arguments) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv{const_cast<char*>(NAMED_OBJECTS_HELPER)};
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(NAMED_OBJECTS_HELPER, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        output = out[0];
    }
    ~HelperProcess() {
        if (output >= 0) ::close(output);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            Wait();
        }
    }
    std::string ReadLine() {
        std::string line;
        char c;
        while (::read(output, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // The exit status (as waitpid gives it); the process is gone afterwards.
    int Wait() {
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};
