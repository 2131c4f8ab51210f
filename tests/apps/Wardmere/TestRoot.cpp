#include "tests/apps/Wardmere/TestRoot.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "Anvelle/ThreadPool.h"
#include "support/TempProductRoot.h"

namespace testing_support {
namespace {
// Work a test left to the process's pool (a session event for the log monitor, say) reads the
// environment and the program's globals: it ends once the tests have run, before the globals
// go, the root's variables are put back and its folder is removed.
class PoolDrainedAtTheEnd : public ::testing::Environment {
public:
    void TearDown() override { ThreadPool::Process().WaitForIdle(10000); }
};

struct EarlyRoot {
    TempProductRoot root;
    EarlyRoot() {
        setenv("WARDMERE_SERIAL_NUMBER", "SN-TEST-1", 1);
        setenv("WARDMERE_CLIENT_ID", "A0B1C2D3E4F5", 1);
        // The station's tests run on the built-in engine however they are started (and so do
        // the stations they start); the Chromium suite drives Chromium itself.
        setenv("WARDMERE_ENGINE", "builtin", 1);
        ::testing::AddGlobalTestEnvironment(new PoolDrainedAtTheEnd);
    }
};

// Runs before the default-priority initialisers of every file (the program's globals).
__attribute__((init_priority(101))) EarlyRoot g_earlyRoot;
}  // namespace

const std::filesystem::path& TestProductRoot() {
    return g_earlyRoot.root.Path();
}

std::filesystem::path FreshProductRoot(const std::string& name) {
    const std::filesystem::path root = g_earlyRoot.root.Path() / name;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root);
    setenv("WARDMERE_ROOT", root.c_str(), 1);
    return root;
}
}  // namespace testing_support
