// The identity-provider sign-in with real requests: the loopback peer plays the provider and
// the fleet service; the test plays the browser and the page (following the redirect, posting
// the token request the station handed over, reading the user's claims).

#include <gtest/gtest.h>

#include <json/json.h>

#include <chrono>
#include <fstream>

#include "Anvelle/JwtDecoder.h"
#include "Hobrin/Hobrin.h"
#include "Kestwin/PageEventRecorder.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/IdpOauthHost.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "shared/portable/lib/Url/UrlQuery.h"
#include "tests/apps/Wardmere/PageFunctions/PageFunctionEngine.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "tests/support/Deadline.h"
#include "tests/support/LoopbackIdentityProvider.h"
#include "tests/support/NullCallbacks.h"
#include "win32/Sync.h"

namespace {

using cef_engine::TestSurface;
using page_function_testing::PageFunctionEngine;

// No extra browsers: the test plays the identity-provider browser itself.
class HeadlessHost : public IdpOauthHost {
public:
    CefRefPtr<CefClient> GetHandler(Browser) override { return nullptr; }
    CefRefPtr<CefBrowser> GetBrowser(Browser) override { return nullptr; }
    void SetBrowser(Browser, CefRefPtr<CefBrowser>) override {}
    HWND GetMainFrameWindow() override { return nullptr; }
    void ResizeBrowserWindow() override {}
    void NavigateToPageWithError(const std::string& path, const std::string& error) override {
        errors.push_back(path + "?error=" + error);
    }
    std::optional<bool> IsAutomaticLoginOnRestartDue() override { return false; }
    std::vector<std::string> errors;
};

// The station builds https URLs for the provider; the loopback peer speaks plain HTTP.
std::string PathOf(const std::string& url) {
    const size_t hostStart = url.find("://") + 3;
    return url.substr(url.find('/', hostStart));
}

class IdpLoopbackTest : public PageFunctionEngine {
protected:
    void SetUp() override {
        peer.WriteNetworkEnvironment(testing_support::TestProductRoot());
        PageFunctionEngine::SetUp();
        UiDispatcher::SetUiThread(GetCurrentThreadId());
        manager = std::make_unique<IdpOauthManager>(&host);
        ASSERT_TRUE(manager->Initialize());
        Hobrin::SetAuthToken("");
    }
    void TearDown() override {
        manager.reset();
        UiDispatcher::SetUiThread(0);
        Hobrin::SetAuthToken("");
        PageFunctionEngine::TearDown();
    }
    // The browser follows the authorization URL; the provider redirects to the station.
    std::map<std::string, std::string> FollowAuthorization() {
        httplib::Client client("127.0.0.1",
                               std::stoi(peer.Host().substr(peer.Host().find(':') + 1)));
        auto answer = client.Get(PathOf(manager->GetAuthorizationUrl("")));
        EXPECT_TRUE(answer && answer->status == 302);
        const std::string location = answer ? answer->get_header_value("Location") : "";
        EXPECT_EQ(location.rfind("https://vixa/app/oauth?", 0), 0u) << location;
        return UrlQuery(location).Parameters();
    }

    loopback::IdentityAndFleetPeer peer;
    HeadlessHost host;
    std::unique_ptr<IdpOauthManager> manager;
};

TEST_F(IdpLoopbackTest, TheWholeSignInRunsWithRealRequests) {
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    const auto redirect = FollowAuthorization();
    ASSERT_TRUE(redirect.count("code") && redirect.count("session_state"));
    ASSERT_TRUE(manager->HandleIdpLoginResponse(redirect));
    ASSERT_TRUE(page.WaitFor(1));
    Json::Value event;
    ASSERT_TRUE(Json::Reader().parse(page.Events()[0].json, event));

    // The page exchanges the code for tokens with the body the station built.
    httplib::Client client("127.0.0.1", std::stoi(peer.Host().substr(peer.Host().find(':') + 1)));
    auto tokens =
        client.Post(PathOf(event["tokenRequestUrl"].asString()),
                    event["tokenRequestBody"].asString(), "application/x-www-form-urlencoded");
    ASSERT_TRUE(tokens && tokens->status == 200) << (tokens ? tokens->body : "no answer");
    Json::Value answer;
    ASSERT_TRUE(Json::Reader().parse(tokens->body, answer));
    const std::string accessToken = answer["access_token"].asString();
    httplib::Headers bearer = {{"Authorization", "Bearer " + accessToken}};
    auto userInfo = client.Get(PathOf(event["userInfoRequestUrl"].asString()), bearer);
    ASSERT_TRUE(userInfo && userInfo->status == 200);
    EXPECT_EQ(JwtDecoder(accessToken).GetPreferredUsernameClaim(), "bob");

    // Then the fleet sign-in: the token goes with the fleet requests.
    FMS2UserAuthentication auth(&testing_support::IgnoreCredentials);
    auth.SetUserCredentials("bob", accessToken, answer["refresh_token"].asString(), true, "");
    auth.PushUserCredentials();
    auth.StartUserAuthenticationLogThread();
    // The request arrives on the peer's thread, which does not wake the pump: look every 10 ms.
    ASSERT_TRUE(testing_support::WaitUntil([&] { return !peer.FleetRequests().empty(); },
                                           std::chrono::seconds(10), page_function_testing::Pump));
    const auto fleet = peer.FleetRequests()[0];
    EXPECT_EQ(fleet.path, "/client/oauth/userdevice");
    EXPECT_EQ(fleet.authorization, "Bearer " + accessToken);
    EXPECT_NE(fleet.body.find("bob"), std::string::npos);

    // The code was good once; the same redirect again is refused by the station too.
    EXPECT_FALSE(manager->HandleIdpLoginResponse(redirect));
    EXPECT_EQ(client
                  .Post(PathOf(event["tokenRequestUrl"].asString()),
                        event["tokenRequestBody"].asString(), "application/x-www-form-urlencoded")
                  ->status,
              400);
}

TEST_F(IdpLoopbackTest, TheProvidersRefusalReachesTheErrorPage) {
    peer.RefuseWith("access_denied");
    const auto redirect = FollowAuthorization();
    EXPECT_FALSE(manager->HandleIdpLoginResponse(redirect));
    EXPECT_EQ(host.errors,
              std::vector<std::string>{"/index.html#!/signInError?error=access_denied"});
}

}  // namespace
