/*
 * Exercises the SIP side of the simulated manager: completing addresses, losing and replacing the
 * SIP object, notifying observers of the model, and handing out settings and peer information.
 * GallwentTestControl sets the state that the tests then read back through GallwentProxy and
 * SipGallwent. That state is shared by the whole process, so the fixture resets it before and
 * after each test.
 */
#include <gtest/gtest.h>

#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentTestControl.h"
#include "Gallwent/SipGallwent.h"

namespace {

class GallwentSipTest : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        // Set after the reset, as the address test relies on this domain to complete a name that
        // has none.
        GallwentTestControl::SetSipDomain("sip.example.test");
    }
    void TearDown() override { GallwentTestControl::Reset(); }
};

TEST_F(GallwentSipTest, ValidateSipUriCompletesAndChecks) {
    struct Case {
        const char* input;
        bool ok;
        const char* output;
    };
    // A bare name gains both the scheme and the domain, and an address with a host gains only the
    // scheme. A refused input comes back unchanged, without a half-added prefix.
    const Case cases[] = {
        {"SN12345", true, "sip:SN12345@sip.example.test"},
        {"robot@other.test", true, "sip:robot@other.test"},
        {"sip:robot@other.test", true, "sip:robot@other.test"},
        {"", false, ""},
        {"two words", false, "two words"},
        {"robot@", false, "robot@"},
        {"robot@bad host", false, "robot@bad host"},
        {"sip:@host", false, "sip:@host"},
    };
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    ASSERT_NE(sip, nullptr);
    for (const Case& c : cases) {
        std::string uri = c.input;
        EXPECT_EQ(sip->ValidateSipUri(uri, true, true), c.ok) << c.input;
        EXPECT_EQ(uri, c.output) << c.input;
    }
}

TEST_F(GallwentSipTest, SipSideCanBeMissingAndReallocated) {
    GallwentProxy& proxy = GallwentProxy::Inst();
    GallwentTestControl::SetSipSideAvailable(false);
    EXPECT_EQ(proxy->GetConnMgrSip(), nullptr);
    EXPECT_EQ(GetSipGallwent(), nullptr);
    GallwentTestControl::SetSipSideAvailable(true);
    GallwentSip* before = proxy.GetConnMgrSip();
    ASSERT_NE(before, nullptr);
    GallwentTestControl::SetRegistered(true);
    EXPECT_TRUE(before->IsRegistered());

    // Reallocating replaces the SIP object, so a pointer fetched earlier is no longer the current
    // one. From here on, before is only compared and never dereferenced.
    GallwentProxy::Reallocate();
    GallwentSip* after = proxy.GetConnMgrSip();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_FALSE(after->IsRegistered()) << "a fresh SIP side starts unregistered";
}

class CountingObserver : public Observer {
public:
    void Update(Subject* subject) override { updates.push_back(subject); }
    std::vector<Subject*> updates;
};

TEST_F(GallwentSipTest, ModelChangesNotifyObservers) {
    std::shared_ptr<SipGallwent> sip = GetSipGallwent();
    ASSERT_TRUE(sip);
    CountingObserver contacts, registration;
    sip->m_model.sipContactList.Attach(&contacts);
    sip->m_model.registrationStatus.Attach(&registration);

    EXPECT_TRUE(sip->ContactListAdd("Robot One", "sip:robot1@host", false));
    EXPECT_TRUE(sip->SubscribeToContactStatus("sip:robot1@host"));
    EXPECT_FALSE(sip->SubscribeToContactStatus("sip:unknown@host"));
    EXPECT_TRUE(sip->UnsubscribeFromContactStatus("sip:robot1@host", false));
    EXPECT_TRUE(sip->ContactListErase("sip:robot1@host"));
    EXPECT_FALSE(sip->ContactListErase("sip:robot1@host"));
    // Only the successful add and erase count. Subscribing, unsubscribing and the second erase,
    // which finds no such contact, leave the list as it was and notify nobody.
    EXPECT_EQ(contacts.updates.size(), 2u);

    GallwentTestControl::SetRegistered(true);
    EXPECT_EQ(registration.updates.size(), 1u);
    EXPECT_TRUE(GallwentProxy::Inst().UnregisterSipUser(true));
    EXPECT_EQ(registration.updates.size(), 2u);
    EXPECT_FALSE(sip->m_model.registrationStatus.Get());

    // The observers are locals, so they have to be detached before the test returns; otherwise the
    // model would keep pointers to destroyed objects.
    sip->m_model.sipContactList.Detach(&contacts);
    sip->m_model.registrationStatus.Detach(&registration);
}

TEST_F(GallwentSipTest, SettingsAndPeerAreHandedOutAsSet) {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    ASSERT_NE(sip, nullptr);
    EXPECT_EQ(sip->GetSipUserSettings(), nullptr);
    auto settings = std::make_shared<SipUserSettings>();
    settings->externalGuest = true;
    GallwentTestControl::SetSipUserSettings(settings);
    ASSERT_TRUE(sip->GetSipUserSettings());
    EXPECT_TRUE(sip->GetSipUserSettings()->GetUserRecord().externalGuest);

    // A type local to this test can be passed in, so the call needs nothing from it beyond what is
    // declared here. Keeping the text in seen shows that the user agent reaches Parse unaltered.
    struct FakeUserAgent {
        bool Parse(const std::string& text) {
            seen = text;
            return !text.empty();
        }
        std::string seen;
    } ua;
    EXPECT_FALSE(sip->GetPeerUserAgentInfo(ua));
    GallwentTestControl::SetPeerUserAgent("Robot/40.1");
    EXPECT_TRUE(sip->GetPeerUserAgentInfo(ua));
    EXPECT_EQ(ua.seen, "Robot/40.1");

    struct Reach {
        int n = 0;
    } reach;
    EXPECT_FALSE(sip->GetServiceReachabilityInfo(reach));
    // n starts at 0, so reading 7 afterwards shows that the stored value was copied into the
    // caller's object.
    GallwentTestControl::SetReachabilityInfo(Reach{7});
    EXPECT_TRUE(sip->GetServiceReachabilityInfo(reach));
    EXPECT_EQ(reach.n, 7);
}

}  // namespace
