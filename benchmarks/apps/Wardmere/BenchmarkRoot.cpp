// The product root of the benchmark: a temporary folder, set before the program's globals
// read it, removed at exit. Large files live there only while the benchmark runs.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
struct EarlyRoot {
    std::filesystem::path root;
    EarlyRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wardmere-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) root = pattern;
        setenv("WARDMERE_ROOT", root.c_str(), 1);
    }
    ~EarlyRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};
__attribute__((init_priority(101))) EarlyRoot g_earlyRoot;
}  // namespace
