// Sign-in with real processes: the station signs in through its page calls with the loopback
// peer as identity provider and fleet service, keeps the login encrypted, signs out and in
// again, is closed by Ashcombe, and on its next start comes back to the identity provider with
// what it kept.

#include <gtest/gtest.h>

#include "tests/apps/Wardmere/StationEndToEnd.h"
#include "tests/support/FileText.h"

namespace {

using namespace station_e2e;

class SignInEndToEndTest : public StationEndToEnd {};

TEST_F(SignInEndToEndTest, SignInSignOutAndInCloseAndStartAgainFromTheEncryptedCache) {
    auto station = StartStation();
    // The identity provider's header page comes up at start; with no stored domain the
    // authorization request names none.
    ASSERT_EQ(Browsers().size(), 2u) << Log();
    const Tokens tokens = SignInThroughThePage("north.example");
    ASSERT_FALSE(tokens.access.empty());
    ASSERT_EQ(peer.Authorizations().size(), 1u);
    EXPECT_NE(peer.Authorizations()[0].find("&theme=light"), std::string::npos);
    EXPECT_EQ(peer.Authorizations()[0].find("provider="), std::string::npos);

    // The sign-in reached the fleet service with the provider's token (the product report
    // goes first).
    EXPECT_TRUE(Eventually([&] {
        const auto fleet = peer.FleetRequests();
        return std::any_of(fleet.begin(), fleet.end(), [&](const loopback::FleetRequest& r) {
            return r.path == "/client/oauth/userdevice" &&
                   r.authorization == "Bearer " + tokens.access;
        });
    }));
    const auto fleet = peer.FleetRequests();
    EXPECT_TRUE(std::any_of(fleet.begin(), fleet.end(), [&](const loopback::FleetRequest& r) {
        return r.path == "/client/productinfo" &&
               r.body.find("\"localUserName\":\"bob\"") != std::string::npos;
    }));

    // The login cache is on disk, encrypted: none of the user's texts can be read in it.
    const fs::path cache = root / "userdata" / "ServerCache.dat";
    ASSERT_TRUE(Eventually([&] { return fs::exists(cache); }));
    const std::string stored = testing_support::ReadFile(cache);
    for (const std::string& clear :
         {std::string("bob"), std::string("north.example"), tokens.refresh, std::string("<users")})
        EXPECT_EQ(stored.find(clear), std::string::npos) << clear;
    EXPECT_TRUE(fs::exists(root / "media" / "MediaControl.dat"));
    // No token reaches the log.
    EXPECT_EQ(Log().find(tokens.access), std::string::npos);
    EXPECT_EQ(Log().find(tokens.refresh), std::string::npos);

    // Signing out and in again in the same run: the SIP manager is made again and the second
    // sign-in completes on it.
    const int main = Browsers().at(0).first;
    const size_t fleetPosts = peer.FleetRequests().size();
    ASSERT_TRUE(Call(main, "QXH_onSignout", Json::arrayValue)["handled"].asBool());
    ASSERT_TRUE(WaitForLog("User clicked to sign out", 1)) << Log();
    // From the signed-out page the user goes back to the enterprise sign-in (domain kept).
    ASSERT_TRUE(PageShows(main, "#!/signedOut")) << Log();
    Json::Value back;
    back["url"] = "https://vixa/app/navigate/to-enterprise-login";
    back["method"] = "POST";
    const Json::Value backAnswer = AskPage("fetch", main, back);
    EXPECT_EQ(backAnswer["status"].asInt(), 200) << backAnswer;
    ASSERT_TRUE(PageShows(main, "#!/signinIdp")) << Log();
    const Tokens next = SignInThroughThePage("north.example");
    EXPECT_NE(next.refresh, tokens.refresh);  // a new grant, not the first one again
    ASSERT_EQ(peer.Authorizations().size(), 2u);
    EXPECT_NE(peer.Authorizations()[1].find("&provider=north.example"), std::string::npos);
    ASSERT_TRUE(Eventually([&] { return peer.FleetRequests().size() > fleetPosts; }));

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
    ASSERT_EQ(peer.Authorizations().size(), 3u);
    EXPECT_NE(peer.Authorizations()[2].find("&provider=north.example"), std::string::npos)
        << peer.Authorizations()[2];
    CloseWithAshcombe(*station);
}

}  // namespace
