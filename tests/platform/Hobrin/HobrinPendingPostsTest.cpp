// The store of pending failure posts. Each case runs in a process of its own (CTest), which
// matters: forcing posts into the store cannot be undone in a process.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "Hobrin/Hobrin.h"
#include "support/TempProductRoot.h"
#include "tests/platform/Hobrin/FleetTestServer.h"

namespace {

class HobrinPendingPostsTest : public ::testing::Test {
protected:
    // Each case starts the server itself: a case that forks must do so while the test is the
    // process's only thread, since the child would inherit any lock (the allocator's too) that
    // the server's threads hold at that moment and could wait on it for ever.
    fleettest::FleetServer& StartServer() {
        m_server.emplace();
        root.WriteNetworkEnvironment("{\"services\": [" + m_server->HostEntry() + "]}");
        return *m_server;
    }
    TempProductRoot root;
    std::optional<fleettest::FleetServer> m_server;
};

size_t ThreadCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

}  // namespace

TEST_F(HobrinPendingPostsTest, FailedCachedPostsWaitForTheNextFlushOthersAreDropped) {
    fleettest::FleetServer& server = StartServer();
    server.Answer(503, "");
    EXPECT_FALSE(
        Hobrin::ReportQuellinEvent(11, 2, "cached", 0, 0, 4, ReportingType_ImmediateAndCached));
    EXPECT_FALSE(Hobrin::ReportQuellinEvent(11, 2, "immediate", 0, 0, 4, ReportingType_Immediate));
    EXPECT_FALSE(Hobrin::monitor__query("<Q>kept</Q>", "client/q", nullptr, true, nullptr, nullptr,
                                        0, false));
    EXPECT_FALSE(Hobrin::monitor__query("<Q>lost</Q>", "client/q", nullptr, false, nullptr, nullptr,
                                        0, false));
    EXPECT_EQ(Hobrin::PendingFailurePostCount(), 2u);

    EXPECT_EQ(Hobrin::FlushPendingFailurePosts(false, true), 0);  // still failing: both stay
    EXPECT_EQ(Hobrin::PendingFailurePostCount(), 2u);

    server.Answer(200, "<Ok/>");
    const size_t before = server.Requests().size();
    EXPECT_EQ(Hobrin::FlushPendingFailurePosts(false, true), 2);
    EXPECT_EQ(Hobrin::PendingFailurePostCount(), 0u);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests[before].path, "/client/event");  // oldest first
    EXPECT_NE(requests[before].body.find("\"cached\""), std::string::npos);
    EXPECT_EQ(requests[before + 1].path, "/client/q");
    EXPECT_EQ(requests[before + 1].body, "<Q>kept</Q>");
    EXPECT_EQ(requests[before + 1].contentType, "application/xml");
}

TEST_F(HobrinPendingPostsTest, AForcedProcessStoresItsReportsAndAnotherProcessDeliversThem) {
    // The "renderer": forced into the store, its crash report never touches the network.
    ASSERT_EQ(ThreadCount(), 1u);
    const pid_t child = fork();
    if (child == 0) {
        Hobrin::ForceCacheFailurePosts();
        const bool sent =
            Hobrin::ReportQuellinEvent(8, 4, "renderer crashed", 0, 0, 6, ReportingType_Immediate);
        // Forced: a flush without force does nothing.
        _exit(!sent && Hobrin::FlushPendingFailurePosts(false, false) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fleettest::FleetServer& server = StartServer();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(Hobrin::PendingFailurePostCount(), 1u);

    // The "browser process" flushes in the background; Shutdown waits for it.
    EXPECT_EQ(Hobrin::FlushPendingFailurePosts(true, true), 0);
    Hobrin::Shutdown();
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_NE(server.Requests()[0].body.find("renderer crashed"), std::string::npos);
    EXPECT_EQ(Hobrin::PendingFailurePostCount(), 0u);

    // After Shutdown later posts are kept for the next run.
    EXPECT_FALSE(Hobrin::ReportQuellinEvent(11, 2, "late", 0, 0, 4, ReportingType_Immediate));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(Hobrin::PendingFailurePostCount(), 1u);
}
