/*
 * Exercises sign-in from credentials to outcome: failures are counted towards a lock-out, SIP
 * results become lock states and reported events, and tokens are pushed to a callback and
 * distributed to their holders. SetUserCredentials comes first in the flows here, because later
 * results, texts and pushes depend on the stored user and tokens. Effects are observed from
 * outside, through the test server's requests, the event recorder, the recorded callback calls and
 * the log. The XML handlers that read server answers are tested on their own.
 */
#include <chrono>
#include <thread>

#include "Anvelle/Verify.h"
#include "Cindral/AuthAndCertManager.h"
#include "apps/Wardmere/KzAppModules/FMS2ResponseHandlers.h"
#include "tests/apps/Wardmere/KzAppModules/SignInTestSupport.h"

using namespace signintest;

TEST(LoginLockoutRecord, CountsEveryFourthFailureOfOneUserWithinTenMinutes) {
    // RecordFailure's return value is checked against counted and the count it leaves behind
    // against countAfter. Both are needed: the fourth failure returns true but leaves 0, so the
    // count alone would look like a fresh record.
    struct Step {
        const char* name;
        uint32_t at;
        bool counted;
        uint32_t countAfter;
    };
    // Times are in milliseconds. 601000 - 1000 = 600000 is exactly ten minutes and still counts
    // up, while 1261000 - 601000 = 660000 is eleven and restarts at 1. In the wrapping case 0x100
    // - 0xFFFFFF00 is 0x200 in 32 bits, a gap of 512 ms.
    const std::vector<std::vector<Step>> sequences = {
        // Four in a row are counted and the count starts over; a fifth is not.
        {{"a", 1000, false, 1},
         {"a", 2000, false, 2},
         {"a", 3000, false, 3},
         {"a", 4000, true, 0},
         {"a", 5000, false, 1}},
        // Another name restarts at 1.
        {{"a", 1000, false, 1},
         {"a", 2000, false, 2},
         {"b", 3000, false, 1},
         {"b", 4000, false, 2}},
        // Eleven minutes between two failures restart the count; exactly ten do not.
        {{"a", 1000, false, 1}, {"a", 601000, false, 2}, {"a", 1261000, false, 1}},
        // The clock wraps: unsigned arithmetic keeps the gap small.
        {{"a", 0xFFFFFF00u, false, 1}, {"a", 0x100u, false, 2}},
        // Names compare exactly.
        {{"Alice", 1, false, 1}, {"alice", 2, false, 1}},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        // Each sequence needs its own record, since name, time and count carry over from one step
        // to the next.
        LoginLockoutRecord record;
        for (const Step& step : sequences[i]) {
            EXPECT_EQ(record.RecordFailure(step.name, step.at), step.counted)
                << "sequence " << i << " at " << step.at;
            EXPECT_EQ(record.failureCount, step.countAfter)
                << "sequence " << i << " at " << step.at;
        }
    }
}

TEST_F(SignInTest, LockStatesAndFailureReportsReachTheFleetService) {
    auto auth = Make();
    auth->SetUserCredentials("alice", "tok", "", false, "");
    auth->SetSipReachabilityText(" [SIP reachable]");
    for (int i = 0; i < 3; ++i) {
        // The third argument marks a lock-out and the fourth asks for the failure to be reported.
        // With both false, only the local count of failures can change the lock state.
        auth->SetSipRegistrationResult(false, false, false, false);
        EXPECT_EQ(auth->GetLockState(), 0);
    }
    auth->SetSipRegistrationResult(false, false, false, false);
    // State 1 appears with the fourth failure in a row and lasts only until the next result: the
    // fifth begins a new count and the state returns to 0.
    EXPECT_EQ(auth->GetLockState(), 1);
    auth->SetSipRegistrationResult(false, false, false, false);
    EXPECT_EQ(auth->GetLockState(), 0);
    EXPECT_TRUE(server.Requests().empty());  // nothing reported without the report flag

    // A 480 reply with reporting: locked out, reported twice.
    auth->SetSipRegistrationResult(false, false, true, true);
    EXPECT_EQ(auth->GetLockState(), 2);
    EXPECT_TRUE(auth->IsSipResultKnown());
    EXPECT_FALSE(auth->IsSipRegistered());
    // One locked-out result yields two events in a fixed order, first the rejected credentials and
    // then the lock-out. Both end with the reachability text that was set before the failures.
    const auto events = HobrinEventRecorder::Inst().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].subType, 6);
    EXPECT_EQ(events[0].details, "SIP server response: invalid credentials. [SIP reachable]");
    EXPECT_EQ(events[1].subType, 3);
    EXPECT_EQ(events[1].details, "SIP server response: account is locked out. [SIP reachable]");
    for (const auto& e : events) {
        EXPECT_EQ(e.type, 11);
        EXPECT_EQ(e.severity, 4);
        EXPECT_EQ(e.reportingType, 3);
        EXPECT_EQ(e.localUserName, "alice");
        EXPECT_TRUE(e.delivered);
    }
    // Each event travels in a request of its own, and the second request carries the lock-out.
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_NE(server.Requests()[1].body.find("\"subType\":3"), std::string::npos);

    // Time-out: reported with sub-type 4, result no longer known.
    auth->SetSipLoginTimedOut(true);
    EXPECT_FALSE(auth->IsSipResultKnown());
    EXPECT_EQ(HobrinEventRecorder::Inst().Events().back().subType, 4);

    // Registration clears the lock state and the record.
    auth->SetSipRegistrationResult(true, true, false, true);
    EXPECT_EQ(auth->GetLockState(), 0);
    EXPECT_TRUE(auth->GetRememberMe());
    EXPECT_EQ(auth->GetLockoutRecord().failureCount, 0u);
    EXPECT_EQ(auth->GetLockoutRecord().userName, "");
}

TEST_F(SignInTest, FailureTexts) {
    const std::string support =
        "If you are still unable to log in please contact Technical Support at 1-555-0100.";
    // The same getter gives three texts as the object's state moves on: before any credentials,
    // after credentials without tokens, and after a lock-out.
    auto auth = Make();
    EXPECT_EQ(
        auth->GetLoginFailureText(),
        "Please check your username and password and try again. Too many failed attempts will lock your "
        "account. If needed you can reset your password by clicking on 'Forgot Password'. " +
            support);
    auth->SetUserCredentials("bob", "", "", false, "clinic.example");
    EXPECT_EQ(auth->GetLoginFailureText(), "Unexpected error, please try again. " + support);
    // The lock-out flag alone selects the locked text, with reporting left off.
    auth->SetSipRegistrationResult(false, false, true, false);
    EXPECT_EQ(
        auth->GetLoginFailureText(),
        "Your account has been locked due to too many failed login attempts. You can reset your password "
        "using the \"Forgot Password\" link.\n\n" +
            support);
    EXPECT_EQ(
        FMS2UserAuthentication::GetLockoutTexts().lastAttempt,
        "You have one more attempt to login before your account will be locked. You can reset your password "
        "using the \"Forgot Password\" link.");

    std::string title, body;
    // In these two calls the last argument goes with the line breaks: false gives a body without
    // any, true gives one with two.
    FMS2UserAuthentication::GetConnectivityErrorTexts(title, body, false);
    EXPECT_EQ(title, "Not Connected to the Internet");
    EXPECT_EQ(body.find('\n'), std::string::npos);
    FMS2UserAuthentication::GetServerUnreachableTexts(title, body, true);
    EXPECT_EQ(title, "Server Unreachable");
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 2);
    EXPECT_TRUE(body.ends_with("please contact Technical Support at 1-555-0100."));
}

TEST_F(SignInTest, CredentialsArePushedOnlyForTokenLoginsButTheTokenIsAlwaysDistributed) {
    auto auth = Make();
    auth->SetUserCredentials("alice", "access-1", "", false, "");
    // Without a refresh token the login kind is -1. The push then returns false and skips the
    // callback, yet it still hands the access token to both holders checked below.
    // SetUserCredentials by itself does not distribute the token.
    EXPECT_EQ(auth->GetLoginKind(), -1);
    EXPECT_FALSE(auth->PushUserCredentials());
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Hobrin::HasAuthToken());
    EXPECT_EQ(AuthAndCertManager::Instance().GetAuthToken(), "access-1");
    EXPECT_EQ(auth->GetSipPassword(), "");  // no password of its own

    auth->SetUserCredentials("alice", "access-1", "refresh-1", false, "");
    EXPECT_EQ(auth->GetLoginKind(), 0);
    EXPECT_FALSE(auth->SetAuthToken("access-1"));  // unchanged: no push
    EXPECT_TRUE(Calls().empty());
    // A changed token is stored and pushed at once, so no separate PushUserCredentials call is
    // needed after a renewal.
    EXPECT_TRUE(auth->SetAuthToken("access-2"));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].user, "alice");
    // The callback gets the DummyPassword constant in the password field; the access token is what
    // carries the login.
    EXPECT_EQ(Calls()[0].password, DummyPassword);
    EXPECT_EQ(Calls()[0].token, "access-2");

    auth->Logout();
    EXPECT_FALSE(Hobrin::HasAuthToken());
    EXPECT_EQ(auth->GetAuthToken(), "");
    EXPECT_EQ(auth->GetUserName(), "alice");  // kept by a logout
    EXPECT_EQ(auth->GetLoginKind(), 0);

    // No callback: a failed check, no push and no distribution.
    int reports = 0;
    // The observer captures the local counter by reference, so the previous one must be put back
    // before this test returns.
    auto previous = Anvelle::SetVerifyObserver([&](const Anvelle::VerifyReport& r) {
        ++reports;
        EXPECT_EQ(r.condition, "m_pSetUserCredsCallback");
    });
    // With a null callback the push stops at the failed check. The token cleared by the logout
    // above therefore stays absent, which the last check of this part relies on.
    FMS2UserAuthentication orphan(nullptr, Settings());
    orphan.SetUserCredentials("carol", "access-3", "refresh-3", false, "");
    EXPECT_FALSE(orphan.PushUserCredentials());
    Anvelle::SetVerifyObserver(previous);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(Hobrin::HasAuthToken());

    // This scan comes last so that it covers the log lines of each step above, pushes and logout
    // included.
    for (const std::string& text : log.Texts())
        for (const char* secret : {"access-1", "access-2", "access-3", "refresh-1", DummyPassword})
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

TEST_F(SignInTest, UserDevicePostGoesOutOnItsOwnThread) {
    auto auth = Make();
    // The name holds characters that XML reserves, so the body check below also proves the
    // escaping.
    auth->SetUserCredentials("a&b <c>", "tok", "ref", false, "");
    // The answer must be in place before the thread starts, because the thread may post at once.
    server.Answer(200,
                  "<KZAuthenticationResponse><Result>TRUE</Result></KZAuthenticationResponse>");
    // The wait below gives up after 500 rounds of 10 ms, about five seconds. A thread that never
    // finishes then fails the ASSERT instead of hanging the test.
    auth->StartUserAuthenticationLogThread();
    // Wait until the thread has handled the answer (the recorder keeps the query after it).
    for (int i = 0; i < 500 && HobrinEventRecorder::Inst().Queries().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(HobrinEventRecorder::Inst().Queries().size(), 1u);
    EXPECT_TRUE(HobrinEventRecorder::Inst().Queries()[0].delivered);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/client/oauth/userdevice");
    EXPECT_EQ(
        server.Requests()[0].body,
        "<UserDevice><Username>a&amp;b &lt;c&gt;</Username><SerialNumber>6402</SerialNumber></UserDevice>");
    EXPECT_EQ(server.Requests()[0].authorization, "");  // no token distributed yet

    server.Answer(500, "");
    // Called directly, the thread's body runs on this thread, so its log line can be checked right
    // after the return.
    FMS2UserAuthentication::DoFMS2UserAuthenticationLogThread("x");
    EXPECT_TRUE(log.Contains(
        "FMS2UA - DoFMS2UserAuthenticationLogThread: failed to post authentication message to server"));
}

TEST(FMS2ResponseHandlers, ReadOnlyDirectChildrenOfTheirRoot) {
    // Element names match regardless of case, as does the value "True". The nested DisplayName
    // comes first in the document, so taking it by mistake would show up if the later one did not
    // overwrite it.
    AuthenticationResponseHandler handler;
    ASSERT_TRUE(QxSAXXMLContentHandler::Parse(
        "<KZAuthenticationResponse><result>True</result><Message>hi</Message>"
        "<Nested><DisplayName>wrong</DisplayName></Nested><DISPLAYNAME>Dr. A</DISPLAYNAME></KZAuthenticationResponse>",
        handler));
    EXPECT_TRUE(handler.m_result);
    EXPECT_EQ(handler.m_message, "hi");
    EXPECT_EQ(handler.m_displayName, "Dr. A");

    AuthenticationResponseHandler other;
    // Parsing a foreign root still succeeds; the fields merely keep their defaults. Success of
    // Parse therefore does not mean that an answer was recognised.
    ASSERT_TRUE(QxSAXXMLContentHandler::Parse("<Other><Result>true</Result></Other>", other));
    EXPECT_FALSE(other.m_result);

    SSOUserInfoResponseHandler user;
    ASSERT_TRUE(QxSAXXMLContentHandler::Parse(
        "<UserDataResponse><Error>1</Error><ErrorMessage>no</ErrorMessage><Password>x</Password></UserDataResponse>",
        user));
    EXPECT_EQ(user.m_error, "1");
    EXPECT_EQ(user.m_errorMessage, "no");
    EXPECT_EQ(user.m_password, "x");
}
