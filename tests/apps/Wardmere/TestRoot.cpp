#include "TestRoot.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace testing_support {
namespace {
struct EarlyRoot {
    std::filesystem::path root;
    EarlyRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wardmere-foundation-XXXXXX").string();
        if (mkdtemp(pattern.data())) root = pattern;
        setenv("WARDMERE_ROOT", root.c_str(), 1);
        setenv("WARDMERE_SERIAL_NUMBER", "SN-TEST-1", 1);
        setenv("WARDMERE_CLIENT_ID", "A0B1C2D3E4F5", 1);
    }
    ~EarlyRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};
// Runs before the default-priority initialisers of every file (the program's globals).
__attribute__((init_priority(101))) EarlyRoot g_earlyRoot;
}  // namespace

const std::filesystem::path& TestProductRoot() { return g_earlyRoot.root; }

std::filesystem::path FreshProductRoot(const std::string& name) {
    const std::filesystem::path root = g_earlyRoot.root / name;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root);
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    return root;
}
}  // namespace testing_support
