/*
 * Calls the sign-in, claim, navigation and user-info controllers directly, without the route
 * table, and checks their replies and side effects. Requests are built by hand, and each
 * controller gets either null dependencies or a FakeStationServices. The last test puts a
 * recording manager into the fake and runs several controllers against it, so one list of calls
 * shows what each route asked for and in what order. The event recorder is a shared singleton and
 * has to be cleared before events are counted.
 */
#include <gtest/gtest.h>

#include "Anvelle/LogCapture.h"
#include "Anvelle/QXHBase64.h"
#include "Hobrin/HobrinEventRecorder.h"
#include "apps/Wardmere/Controllers/IdpOauthControllers.h"
#include "apps/Wardmere/Controllers/NavigationController.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "tests/apps/Wardmere/Controllers/FakeStationServices.h"
#include "tests/support/NullCallbacks.h"

namespace {

std::string Text(const Response& response) {
    return std::string(response.body.begin(), response.body.end());
}

// Only the body is filled in; params and url keep their defaults, so this suits handlers that read
// nothing else.
Request WithBody(const std::string& body) {
    Request request;
    request.body.assign(body.begin(), body.end());
    return request;
}

TEST(IdpControllers, ClaimsOfTokens) {
    LogCapture log;
    IdpOauthGetClaimController controller(nullptr);
    // Builds three parts joined by dots, of which only the middle one is encoded JSON. The reply
    // is expected to carry preferred_username as "username"; the sub claim does not appear in it.
    const std::string token =
        "h." + QXHBase64::Base64URLEncode(R"({"sub":"u-1","preferred_username":"bob"})") + ".s";
    const struct {
        std::string body;
        std::string reply;
    } cases[] = {
        {R"({"accessToken":")" + token + "\"}", R"({"username":"bob"})"},
        {R"({"accessToken":"not-a-token"})", R"({"username":""})"},
        {R"({"accessToken":12345})", R"({"username":""})"},
        {"", R"({"username":""})"},
    };
    for (const auto& c : cases) {
        std::string reply = Text(controller.GetUsername(WithBody(c.body)));
        // Whitespace is dropped so that the comparison does not depend on how the JSON writer
        // indents. The expected names contain none, so nothing of value is lost.
        reply.erase(std::remove_if(reply.begin(), reply.end(), ::isspace), reply.end());
        EXPECT_EQ(reply, c.reply) << c.body;
    }
    // Of the four cases, the malformed token, the numeric token and the empty body each log this
    // line once; the good token logs nothing, which leaves three.
    EXPECT_EQ(
        log.Count("IdpOauthGetClaimController:GetUsername() Failed to extract username from JWT."),
        3u);
    // An array body is not a body these routes take: the handler fails, the page's request fails.
    EXPECT_ANY_THROW(controller.GetUsername(WithBody("[1]")));
}

TEST(IdpControllers, AFailedTokenRequestIsReportedToTheFleetService) {
    // Events recorded by earlier tests in the same process would otherwise break the count of one
    // below.
    HobrinEventRecorder::Inst().Clear();
    FakeStationServices services;
    IdpOauthController controller(services, nullptr);
    // Finding "true" at position 0 means the reply starts with it, whatever the writer puts after
    // it.
    EXPECT_EQ(Text(controller.AuthTokenRequestFail(WithBody(""))).find("true"), 0u);
    ASSERT_EQ(HobrinEventRecorder::Inst().Events().size(), 1u);
    const auto event = HobrinEventRecorder::Inst().Events()[0];
    EXPECT_EQ(event.type, 11);
    EXPECT_EQ(event.subType, 2);
    EXPECT_EQ(event.severity, 4);
    EXPECT_EQ(event.details, "");
}

TEST(IdpControllers, NavigationAndUserInfo) {
    FakeStationServices services;
    std::vector<bool> keeps;
    // The callback keeps each flag in order, so the vector shows both the value and that each
    // navigation called it exactly once: false for the plain login, true for the enterprise one.
    NavigationController navigation(services, [&](bool keep) { keeps.push_back(keep); });
    navigation.NavigateToLogin({});
    navigation.NavigateToEnterpriseLogin({});
    EXPECT_EQ(keeps, (std::vector<bool>{false, true}));

    // Without an authentication object the key is still present, with an empty string as its
    // value.
    EXPECT_NE(Text(UserInfoController(nullptr).GetDisplayName({})).find("\"displayName\" : \"\""),
              std::string::npos);
    FMS2UserAuthentication auth(&testing_support::IgnoreCredentials);
    auth.SetDisplayName("Dr. Zoë");
    // Only the ASCII start of the name is searched for, so the check holds whether the writer
    // emits the last letter raw or escaped.
    EXPECT_NE(Text(UserInfoController(&auth).GetDisplayName({})).find("Dr. Zo"), std::string::npos);
    // No manager: the info route answers null.
    EXPECT_EQ(Text(IdpOauthInfoController(services).Index({})).substr(0, 4), "null");
}

// The identity-provider manager the routes act on is the one the station services hand out.
class RecordingIdpManager : public IdpOauthManager {
public:
    // The base receives a null pointer; the overrides below record the call and return without
    // going through the base.
    RecordingIdpManager() : IdpOauthManager(nullptr) {}
    bool HandleIdpLoginResponse(std::map<std::string, std::string> query) override {
        // The map is a private copy, so operator[] may insert a missing key; a query without a
        // code would be recorded as "response code=".
        calls.push_back("response code=" + query["code"]);
        return true;
    }
    bool ShowLoginPage(const std::string& domain) override {
        calls.push_back("show '" + domain + "'");
        return true;
    }
    void CloseLogin() override { calls.push_back("close"); }
    bool LoadIdpPageUrl() override {
        calls.push_back("reload");
        return true;
    }
    bool ShouldShowPageLoadStatus() override { return true; }
    std::vector<std::string> calls;
};

TEST(IdpControllers, TheRoutesActOnTheServicesManager) {
    FakeStationServices services;
    auto idp = std::make_shared<RecordingIdpManager>();
    services.idp = idp;

    Request redirect;
    // The code travels in the URL parameters, not in the body, and the handler answers 204, a
    // success without content.
    redirect.params = {{"code", "c-1"}};
    EXPECT_EQ(IdpOauthController(services, nullptr).Index(redirect).status, 204);
    EXPECT_EQ(Text(IdpOauthController(services, nullptr).Create({})).substr(0, 4), "true");
    IdpOauthCloseLoginController(services).Create({});
    // The null callback is never invoked on this path; calling an empty std::function would throw.
    NavigationController(services, nullptr).NavigateToIdpLogin({});
    // One entry per route, in the order of the calls above. The empty request passed to Create
    // yields an empty domain, hence "show ''".
    EXPECT_EQ(idp->calls,
              (std::vector<std::string>{"response code=c-1", "show ''", "close", "reload"}));
    EXPECT_NE(
        Text(IdpOauthInfoController(services).Index({})).find("\"showIdpPageLoadStatus\" : true"),
        std::string::npos);
}

}  // namespace
