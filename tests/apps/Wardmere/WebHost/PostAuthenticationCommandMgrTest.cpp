/*
 * Checks the one-place store for a session start that has to wait until the user has signed in.
 * Registering a command replaces the one before it, a null command is refused, and reading leaves
 * the command in place. It stays until it is cleared or the user signs out.
 */
#include <gtest/gtest.h>

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/Commands/SessionStartCommand.h"
#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"

namespace {
// The serial number is the mark by which the test tells one command from another.
std::shared_ptr<SessionStartCommand> Command(const std::string& serial) {
    auto params = std::make_shared<SessionStartCommandParams>();
    params->serial_number = serial;
    // Kept, never run: an environment with nothing connected.
    return std::make_shared<SessionStartCommand>(
        std::make_shared<StationSessionEnvironment>(StationSessionEnvironment::Links()), params);
}
}  // namespace

TEST(PostAuthenticationCommandMgr, KeepsOnlyTheNewestCommandUntilClearedOrSignOut) {
    LogCapture log;
    VIXAPostAuthenticationCommandMgr mgr;
    EXPECT_EQ(mgr.GetPostAuthenticationStartCommand(), nullptr);
    mgr.ClearPostAuthenticationStartCommand();  // empty: no effect

    auto first = Command("SN-1");
    // The command is moved into the manager, which then holds the only owning reference, so the
    // weak pointer expires as soon as the manager lets go.
    std::weak_ptr<SessionStartCommand> firstWeak = first;
    EXPECT_TRUE(mgr.RegisterPostAuthenticationStartCommand(std::move(first)));
    EXPECT_TRUE(mgr.RegisterPostAuthenticationStartCommand(Command("SN-2")));
    EXPECT_TRUE(firstWeak.expired());  // released without running
    EXPECT_EQ(mgr.GetPostAuthenticationStartCommand()->GetSerialNumber(), "SN-2");
    // Two reads give the same object, so reading does not use the command up.
    EXPECT_EQ(mgr.GetPostAuthenticationStartCommand(), mgr.GetPostAuthenticationStartCommand());

    EXPECT_FALSE(mgr.RegisterPostAuthenticationStartCommand(nullptr));
    EXPECT_EQ(mgr.GetPostAuthenticationStartCommand()->GetSerialNumber(), "SN-2");
    EXPECT_EQ(log.Count("Registering post authentication command: Success"), 2u);
    EXPECT_EQ(log.Count("Registering post authentication command: Failed"), 1u);

    mgr.ClearPostAuthenticationStartCommand();
    EXPECT_EQ(mgr.GetPostAuthenticationStartCommand(), nullptr);

    // A start kept before one sign-in must not fire for the next user.
    mgr.RegisterPostAuthenticationStartCommand(Command("SN-3"));
    mgr.OnSignOut();
    EXPECT_EQ(mgr.GetPostAuthenticationStartCommand(), nullptr);
}
