// HTTP authentication as Chromium delivers it to the client: a frame's challenge that Chromium
// passes over is the client's too, and credentials answered after the request context forgot
// every one (a sign-out with the prompt still open) are neither kept nor sent.

#include "tests/platform/chromium/BrowserCallbacksFixture.h"

namespace browser_callbacks {

TEST_F(BrowserCallbacksTest, AFramesChallengeThatChromiumPassesOverIsTheClientsToo) {
    // The client gives wrong credentials, then cancels: they reach the server once, with the
    // frame's own request for the page again, and the server's second refusal is the frame.
    Load(m_pages.Url("/framing-auth"));
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        return m_client->heard.Of("GetAuthCredentials").size() == 2;
    })) << Heard("GetAuthCredentials")
        << m_pages.AuthTries().size();
    ASSERT_TRUE(m_harness.PumpUntil([&] { return !Session("/auth").empty(); }));
    const std::string port = std::to_string(m_pages.Port());
    const std::string asked =
        "http://localhost:" + port + "/auth localhost:" + port + " ward basic\n";
    EXPECT_EQ(Heard("GetAuthCredentials"), asked + asked);
    EXPECT_EQ(m_pages.AuthTries(), (std::vector<std::string>{"", "Basic bnVyc2U6d3Jvbmc="}));
}

TEST_F(BrowserCallbacksTest, CredentialsGivenAfterTheContextForgotThemAreNeitherKeptNorSent) {
    // The prompt is still open when the request context forgets every credential (a sign-out):
    // the answer that comes later is the next user's to give, so the frame shows the refusal.
    m_client->holdChallenges = true;
    Load(m_pages.Url("/framing-auth"));
    CefRefPtr<CefAuthCallback> prompt;
    ASSERT_TRUE(m_harness.PumpUntil([&] {
        std::lock_guard<std::mutex> lock(m_client->heard.mutex);
        return (prompt = m_client->held) != nullptr;
    }));
    m_browser->GetHost()->GetRequestContext()->ClearHttpAuthCredentials(nullptr);
    prompt->Continue("nurse", "late");
    const auto shown = [&] {
        Json::Value params, result;
        params["expression"] = "document.body ? document.body.textContent : ''";
        params["returnByValue"] = true;
        m_harness.Engine()->Pipe().Call("Runtime.evaluate", params, Session("/auth"), &result);
        return result["result"]["value"].asString();
    };
    EXPECT_TRUE(m_harness.PumpUntil([&] { return shown() == "denied"; })) << shown();
    EXPECT_EQ(m_pages.AuthTries(), std::vector<std::string>{""});
}

}  // namespace browser_callbacks
