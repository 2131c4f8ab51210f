// Sign-in with real processes: the station signs in through its page calls with the loopback
// peer as identity provider and fleet service, keeps the login encrypted, is closed by
// Ashcombe, and on its next start comes back to the identity provider with what it kept.

#include <gtest/gtest.h>

#include "tests/apps/Wardmere/StationEndToEnd.h"

namespace {

using namespace station_e2e;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SignInEndToEndTest : public StationEndToEnd {};

TEST_F(SignInEndToEndTest, SignInKeepTheLoginEncryptedCloseAndStartAgainFromTheCache) {
    auto station = StartStation();
    // The identity provider's header page comes up at start; with no stored domain the
    // authorization request names none.
    ASSERT_EQ(Browsers().size(), 2u) << Log();
    const Tokens tokens = SignInThroughThePage("north.example");
    ASSERT_FALSE(tokens.access.empty());
    ASSERT_EQ(peer.Authorizations().size(), 1u);
    EXPECT_NE(peer.Authorizations()[0].find("&theme=light"), std::string::npos);
    EXPECT_EQ(peer.Authorizations()[0].find("provider="), std::string::npos);

    // The sign-in reached the fleet service with the provider's token.
    ASSERT_TRUE(Eventually([&] { return !peer.FleetRequests().empty(); }));
    const auto fleet = peer.FleetRequests();
    EXPECT_TRUE(std::any_of(fleet.begin(), fleet.end(), [&](const loopback::FleetRequest& r) {
        return r.path == "/client/oauth/userdevice" && r.authorization == "Bearer " + tokens.access;
    }));

    // The login cache is on disk, encrypted: none of the user's texts can be read in it.
    const fs::path cache = root / "userdata" / "ServerCache.dat";
    ASSERT_TRUE(Eventually([&] { return fs::exists(cache); }));
    const std::string stored = ReadBytes(cache);
    for (const std::string& clear :
         {std::string("bob"), std::string("north.example"), tokens.refresh, std::string("<users")})
        EXPECT_EQ(stored.find(clear), std::string::npos) << clear;
    EXPECT_TRUE(fs::exists(root / "media" / "MediaControl.dat"));
    // No token reaches the log.
    EXPECT_EQ(Log().find(tokens.access), std::string::npos);
    EXPECT_EQ(Log().find(tokens.refresh), std::string::npos);

    CloseWithAshcombe(*station);
    station_process::ExpectInOrder(
        Log(), {"Closing helmstead application", "Releasing instance mutex.", "Engine shut down."});

    // Started again: the cache from the last run is accepted, and the identity provider's
    // page opens at once for the stored enterprise domain; the sign-in runs through again.
    const size_t firstRunLog = Log().size();
    station = StartStation();
    EXPECT_EQ(Log().find("FMS2UA::LoadCache: Failed", firstRunLog), std::string::npos)
        << Log().substr(firstRunLog);
    const Tokens again = SignInThroughThePage("north.example");
    EXPECT_FALSE(again.access.empty());
    ASSERT_EQ(peer.Authorizations().size(), 2u);
    EXPECT_NE(peer.Authorizations()[1].find("&provider=north.example"), std::string::npos)
        << peer.Authorizations()[1];
    CloseWithAshcombe(*station);
}

}  // namespace
