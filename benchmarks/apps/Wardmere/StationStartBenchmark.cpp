// The station as a person starts it: from process start to the main browser's first loaded
// page, on the built-in engine (argument 0) and on headless Chromium (1), and the station's own
// resident memory once it idles after that. Each iteration
// starts the real program under a fresh product root and closes it as the close-all tool does.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Brisolt/QxApps.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, which lets the start-up loop poll for the log
// before the station has created it.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Resident memory from the kernel's status text: for "VmRSS:   20480 kB", stol skips the blanks
// after the 6-character key and stops at the unit, giving 20480. Returns -1 when no such line can
// be read, as for a process that has already exited.
long RssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The pid in the name keeps benchmarks running at the same time apart. Each temporary ofstream
// closes at the end of its statement, so the files are complete before a station starts.
fs::path MakeRoot() {
    const fs::path root = fs::temp_directory_path() / ("wm-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "NetworkEnvironment.json")
        << R"({"services": [{"service": 6, "platform": 0, "host": "app.example.org"}]})";
    fs::create_directories(root / "programs" / "WebAssets" / "app");
    std::ofstream(root / "programs" / "WebAssets" / "app" / "index.html") << "<html>sign in</html>";
    return root;
}

void BM_StationStartToFirstPage(benchmark::State& state) {
    const bool chromium = state.range(0) == 1;
    if (chromium && ::access("/usr/lib/chromium/chromium", X_OK) != 0) {
        state.SkipWithError("Chromium is not installed");
        return;
    }
    state.SetLabel(chromium ? "Chromium, headless" : "built-in engine");
    // Set in the parent before the fork, because execv hands the child this environment.
    setenv("WARDMERE_ENGINE", chromium ? "chromium" : "builtin", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const fs::path root = MakeRoot();
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    long rss = 0;
    for (auto _ : state) {
        // The log of the iteration before already holds the awaited line and would end the wait at
        // once.
        fs::remove_all(root / "logs");
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            std::string exe = WARDMERE_EXE;
            char* argv[] = {exe.data(), nullptr};
            execv(exe.c_str(), argv);
            // Reached only if execv failed; _exit skips the exit handlers and stdio buffers copied
            // from the parent.
            _exit(127);
        }
        const auto deadline = start + std::chrono::seconds(30);
        bool loaded = false;
        while (!loaded && std::chrono::steady_clock::now() < deadline) {
            loaded =
                ReadFile(root / "logs" / "Wardmere.log").find("Main browser's first page loaded") !=
                std::string::npos;
            if (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // With UseManualTime this is the time reported, so the idle second and the shutdown below
        // don't count.
        state.SetIterationTime(seconds);
        if (!loaded) {
            state.SkipWithError("the main browser's first page did not load within 30 s");
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // idle after start-up
        // Overwritten by each iteration, so the counter shows the last one's reading.
        rss = RssKiB(pid);
        std::string error;
        QxApps::Shutdown(error, true);
        int status = 0;
        // Blocks until the station has exited, so the next iteration has the root to itself.
        waitpid(pid, &status, 0);
        state.ResumeTiming();
    }
    state.counters["idle_rss_MiB"] = static_cast<double>(rss) / 1024.0;
    fs::remove_all(root);
}
BENCHMARK(BM_StationStartToFirstPage)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
