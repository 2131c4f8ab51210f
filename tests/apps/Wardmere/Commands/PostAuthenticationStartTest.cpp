// A session start that a link asked for before sign-in runs once its robot is in the contact
// list, or after the single retry.

#include <mutex>

#include "apps/Wardmere/Commands/SessionStartCommand.h"
#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Session/ContactListSessionLinks.h"
#include "tests/apps/Wardmere/ContactListFixture.h"
#include "win32/MessageLoop.h"

using namespace contact_list_test;

namespace {
class PostAuthenticationStartTest : public ContactListFixture {
protected:
    void SetUp() override {
        ContactListFixture::SetUp();
        auto links = MakeStationSessionLinks(AppActionLinks());
        // The UI thread pumps until the launch arrives: the launch wakes it.
        links.raisePageEvent = [this, ui = GetCurrentThreadId()](const std::string& path,
                                                                 const Json::Value& value) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_launches.push_back({path, value});
            }
            win32::WakeMessageQueue(ui);
        };
        links.isUserSignedIn = [](const FMS2UserAuthentication&) { return true; };
        m_environment = std::make_shared<StationSessionEnvironment>(links);
    }
    void RegisterStart(const std::string& locationId, const std::string& serial) {
        auto params = std::make_shared<SessionStartCommandParams>();
        params->location_id = locationId;
        params->serial_number = serial;
        ASSERT_TRUE(m_postAuth->RegisterPostAuthenticationStartCommand(
            std::make_shared<SessionStartCommand>(m_environment, params)));
    }
    size_t Launches() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_launches.size();
    }
    SipContact Robot() {
        SipContact robot = Contact("Ward 4 Robot", "sip:robot4@example.org");
        robot.locationId = 4711;
        return robot;
    }

    std::shared_ptr<SessionEnvironment> m_environment;  // the commands'
    std::mutex m_mutex;  // the launch is raised on the command's own thread
    std::vector<RecordedEvent> m_launches;
};
}  // namespace

TEST_F(PostAuthenticationStartTest, RunsOnceTheListHoldsItsRobot) {
    RegisterStart("4711", "");
    DeliverContacts({Contact("Other", "sip:other@example.org")});
    EXPECT_NE(m_postAuth->GetPostAuthenticationStartCommand(), nullptr);  // waits for its robot

    DeliverContacts({Contact("Other", "sip:other@example.org"), Robot()});
    EXPECT_EQ(m_postAuth->GetPostAuthenticationStartCommand(), nullptr);
    ASSERT_TRUE(win32::PumpUntil([&] { return Launches() == 1; }, 5000));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        EXPECT_EQ(m_launches[0].path, "/smartlink/launchSession");
        EXPECT_EQ(m_launches[0].value["endpointSipUri"].asString(), "sip:robot4@example.org");
        EXPECT_EQ(m_launches[0].value["locationId"].asString(), "4711");
    }
    // Later lists and the retry time change nothing: raised once.
    DeliverContacts({Robot()});
    m_clock->Advance(2000);
    Pump();
    EXPECT_EQ(Launches(), 1u);  // nothing is left to run: the command is gone
}

TEST_F(PostAuthenticationStartTest, BySerialNumberAndAfterTheSingleRetry) {
    RegisterStart("", "robot4");
    DeliverContacts({Contact("Other", "sip:other@example.org")});
    EXPECT_NE(m_postAuth->GetPostAuthenticationStartCommand(), nullptr);
    m_clock->Advance(1999);
    Pump();
    EXPECT_NE(m_postAuth->GetPostAuthenticationStartCommand(),
              nullptr);  // the retry is not due yet
    DeliverContacts({Contact("Other", "sip:other@example.org"), Robot()});
    EXPECT_EQ(m_postAuth->GetPostAuthenticationStartCommand(), nullptr);
    ASSERT_TRUE(win32::PumpUntil([&] { return Launches() == 1; }, 5000));

    // A robot that never comes: after the one retry the command runs anyway (and fails to
    // find its location, so nothing is launched) and is gone.
    RegisterStart("999", "");
    DeliverContacts({Robot(), Contact("Third", "sip:third@example.org")});
    EXPECT_NE(m_postAuth->GetPostAuthenticationStartCommand(), nullptr);
    m_clock->Advance(2000);
    Pump();
    EXPECT_EQ(m_postAuth->GetPostAuthenticationStartCommand(), nullptr);
    EXPECT_EQ(Launches(), 1u);  // nothing is left to run: the command is gone
}
