/*
 * Checks the single sign-on queries for a domain's configuration and a user's password against
 * scripted answers of the loopback service. The number of recorded requests tells whether an
 * answer came over the network or was settled locally. Pointing the environment file at a closed
 * port then removes the service, leaving only what was stored earlier.
 */
#include "Anvelle/Encryptor.h"
#include "tests/apps/Wardmere/KzAppModules/SignInTestSupport.h"

using namespace signintest;

namespace {
class SingleSignOnTest : public SignInTest {
protected:
    // Points the fleet service at a closed loopback port.
    void FleetUnreachable() const {
        // Replaces the whole file SetUp wrote, so the dummyPasswords entry goes too.
        root.WriteNetworkEnvironment(
            R"({"services": [{"service": 3, "platform": 0, "scheme": "http", "host": "127.0.0.1:1"}]})");
    }
};
}  // namespace

TEST_F(SingleSignOnTest, DomainConfigurationFromTheServiceThenFromItsFile) {
    const std::string answer =
        "<EnterpriseResponse><Error>false</Error><DomainName>corp.example</DomainName></EnterpriseResponse>";
    server.Answer(200, answer);
    auto auth = Make();
    std::string configuration, error;
    EXPECT_TRUE(auth->QuerySSODomainInfo("corp.example", configuration, error));
    EXPECT_EQ(configuration, answer);
    // Fatal, because the next lines index the first request.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/auth/secure/enterprise/corp.example");
    EXPECT_EQ(server.Requests()[0].body, "");
    EXPECT_EQ(ReadFile(auth->GetSSOConfigurationFilePath("corp.example")), answer);
    EXPECT_TRUE(auth->QuerySSODomainInfo("corp.example", configuration, error));  // from the map
    EXPECT_EQ(server.Requests().size(), 1u);

    FleetUnreachable();
    // A new object starts with an empty map and the service is gone, so only the file written by
    // the first query can supply the answer.
    auto later = Make();
    // Without this, the answer left by the earlier queries would satisfy the comparison below.
    configuration.clear();
    EXPECT_TRUE(later->QuerySSODomainInfo("corp.example", configuration, error));  // from the file
    EXPECT_EQ(configuration, answer);
    EXPECT_FALSE(later->QuerySSODomainInfo("other.example", configuration, error));
}

TEST_F(SingleSignOnTest, DomainRefusals) {
    server.Answer(
        200,
        "<EnterpriseResponse><Error>true</Error><ErrorMessage>Unknown domain</ErrorMessage></EnterpriseResponse>");
    auto auth = Make();
    std::string configuration, error;
    EXPECT_FALSE(auth->QuerySSODomainInfo("nowhere.example", configuration, error));
    EXPECT_EQ(error, "Unknown domain");
    EXPECT_FALSE(auth->QuerySSODomainInfo("", configuration, error));
    EXPECT_EQ(error, "Empty domain name.");
    // The name ends up in a request path and selects a file, so separators, leading dots, spaces
    // and query characters are refused for both uses.
    for (const char* bad : {"../userdata/x", "a/b", "..", ".hidden", "a b", "x?y=1"}) {
        EXPECT_FALSE(auth->QuerySSODomainInfo(bad, configuration, error)) << bad;
        EXPECT_EQ(error, "Invalid domain name.");
        EXPECT_TRUE(auth->GetSSOConfigurationFilePath(bad).empty());
    }
    // Only nowhere.example reached the service; the empty and malformed names were turned down
    // before any request.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(SingleSignOnTest, UserPasswordIsDecryptedOrTakenFromTheCache) {
    auto enterprise = Encryptor::makeEncryptor(EncryptionVersion::AesGcm);
    // The test plays the service's part: it seals pw-42 with this version and configuration, and
    // the query has to undo both.
    enterprise->Configure(5);
    std::string sealed;
    ASSERT_TRUE(enterprise->Encrypt("pw-42", sealed));
    server.Answer(200, "<UserDataResponse><Error>false</Error><Password>" + sealed +
                           "</Password></UserDataResponse>");
    auto auth = Make();
    std::string password, error;
    // The markup characters in both arguments show the escaping: a<b must travel as a&lt;b and t&k
    // as t&amp;k.
    EXPECT_TRUE(auth->QuerySSOUserInfo("a<b", "t&k", password, error));
    EXPECT_EQ(password, "pw-42");
    EXPECT_EQ(server.Requests()[0].path, "/auth/secure/UserData");
    EXPECT_EQ(
        server.Requests()[0].body,
        "<UserDataRequest><Username>a&lt;b</Username><Token>t&amp;k</Token></UserDataRequest>");

    server.Answer(200, "<UserDataResponse><Password>not-sealed</Password></UserDataResponse>");
    EXPECT_FALSE(auth->QuerySSOUserInfo("a", "t", password, error));
    // The log line pins the failure to decryption, not to the Error element this answer lacks.
    EXPECT_TRUE(log.Contains("ERROR: FMS2UA::GetDecryptedAuthorizationValue: Decryption failed."));

    FleetUnreachable();
    EXPECT_FALSE(auth->QuerySSOUserInfo("alice", "t", password, error));  // nothing cached
    // Covers everything logged since the fixture was built, including the successful decryption,
    // so the clear password must not appear at any step.
    for (const std::string& text : log.Texts())
        EXPECT_EQ(text.find("pw-42"), std::string::npos) << text;
}
