/*
 * Gives each test its own throwaway environment. SetUp encrypts a dummy password, writes it with
 * the loopback server's address into the temporary root, and resets the state that outlives a
 * test. Make then builds the object under test over cache paths in that root, with RecordCreds as
 * its callback, and SignIn takes it through a successful registration. Tests can read the outcome
 * from Calls, the captured log and the server's requests.
 */
#pragma once
// Shared set-up of the sign-in tests: a temporary product root, a loopback fleet service, the
// network-environment file (fleet host and the encrypted dummy digest password) and cache
// settings bound to a fixed serial number and client identity.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Anvelle/LogCapture.h"
#include "Anvelle/SipUaCredentials.h"
#include "Brisolt/QxInfoUtil.h"
#include "Hobrin/Hobrin.h"
#include "Hobrin/HobrinEventRecorder.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "support/TempProductRoot.h"
#include "tests/platform/Hobrin/FleetTestServer.h"
#include "tests/support/FileText.h"

namespace signintest {

inline const char* const DummyPassword = "dummy-digest-pw";

struct CredsCall {
    std::string user, password, token;
};
// A function-local static keeps one list for the whole process, so entries survive from test to
// test until SetUp empties them.
inline std::vector<CredsCall>& Calls() {
    static std::vector<CredsCall> calls;
    return calls;
}
inline bool RecordCreds(const std::string& user, const std::string& password, std::string&,
                        const std::string& token) {
    Calls().push_back({user, password, token});
    return true;
}

using testing_support::ReadFile;

class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("WARDMERE_SERIAL_NUMBER", "6402", 1);
        SipUaCredentials credentials;
        credentials.SetSipPassword(DummyPassword);
        // Encryption has to precede the write below, which splices the encrypted form into the
        // JSON. A failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(credentials.EncryptSipPassword());
        root.WriteNetworkEnvironment("{\"services\": [" + server.HostEntry() +
                                     "], \"dummyPasswords\": {\"9\": \"" +
                                     credentials.GetSipEncryptedPassword() + "\"}}");
        std::filesystem::create_directories(root.Path() / "userdata");
        std::filesystem::create_directories(root.Path() / "media");
        QxInfoUtil::setTechSupportPhoneNumber("1-555-0100");
        HobrinEventRecorder::Inst().Clear();
        Hobrin::SetAuthToken("");
        Calls().clear();
    }
    void TearDown() override { unsetenv("WARDMERE_SERIAL_NUMBER"); }

    LoginCacheSettings Settings(const std::string& serial = "6402") const {
        return LoginCacheSettings::Make(root.Path() / "userdata" / "ServerCache.dat",
                                        root.Path() / "media" / "MediaControl.dat", serial,
                                        "AABBCCDDEEFF");
    }
    // Objects made in one test share the root's files but not their members, so a second Make
    // shows what was kept on disk.
    std::unique_ptr<FMS2UserAuthentication> Make(const std::string& serial = "6402") const {
        return std::make_unique<FMS2UserAuthentication>(&RecordCreds, Settings(serial));
    }
    // A registered token sign-in of the user, remembered.
    static void SignIn(FMS2UserAuthentication& auth, const std::string& user,
                       const std::string& refresh, bool rememberMe = true) {
        // The access token is derived from the name: user alice gets access-alice.
        auth.SetUserCredentials(user, "access-" + user, refresh, rememberMe, "");
        auth.SetSipRegistrationResult(true, rememberMe, false, true);
    }

    LogCapture log;
    TempProductRoot root;
    fleettest::FleetServer server;
};

}  // namespace signintest
