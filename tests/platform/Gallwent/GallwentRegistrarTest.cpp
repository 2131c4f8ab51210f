// The simulated manager against the sample registrar (tests/support/SampleFleet.h): what a
// program without a test control line sees of registration, contacts, a session with a robot
// and its battery, and what the robot receives.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentTestControl.h"
#include "Gallwent/RegistrarLink.h"
#include "Gallwent/SipGallwent.h"
#include "os/LocalSocket.h"
#include "tests/support/SampleFleet.h"

namespace {

using namespace std::chrono_literals;

// What the manager delivers, waited for by condition.
class Delivered : public Gallwent::CallbackObject {
public:
    void onReserved1() override {}
    void onInboundConnectionResult(const InboundConnectionResult&) override {}
    void onOutboundConnectionResult(const OutboundConnectionResult& r) override {
        Add("connected " + r.remoteName + " " + std::to_string(r.resultCode) + " " +
            std::to_string(r.remoteHostType));
    }
    void onSessionDone(const SessionResult& r) override {
        Add("done " + r.remoteName + " " + std::to_string(r.resultCode));
    }
    void GetHostInfoXml(bool, std::string&) override {}
    void onIncomingRingingMessage(const std::string&) override {}
    void onReserved9() override {}
    bool onReserved10() override { return true; }
    void onReserved11() override {}
    void OnSipPresenceStatusChange(const SipContact&) override {}
    bool onReserved13() override { return false; }

    void Add(const std::string& entry) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
        m_changed.notify_all();
    }
    bool WaitFor(const std::string& entry) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] {
            return std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end();
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entries;
};

// Registration changes of the SIP side, as the station's observers see them.
class RegistrationWatch : public Observer {
public:
    RegistrationWatch(std::shared_ptr<SipGallwent> sip, std::shared_ptr<Delivered> delivered)
        : m_sip(std::move(sip)), m_delivered(std::move(delivered)) {
        m_sip->m_model.registrationStatus.Attach(this);
    }
    ~RegistrationWatch() override { m_sip->m_model.registrationStatus.Detach(this); }
    void Update(Subject*) override {
        m_delivered->Add(m_sip->m_model.registrationStatus.Get() ? "registered" : "unregistered");
    }

private:
    std::shared_ptr<SipGallwent> m_sip;
    std::shared_ptr<Delivered> m_delivered;
};

class GallwentRegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        folder = std::filesystem::temp_directory_path() / ("wm-reg-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        robots = sample_fleet::SampleRobots();
        robots[0].battery = 16;
        registrar = std::make_unique<sample_fleet::Registrar>(folder / "r.sock", robots);
        ASSERT_TRUE(registrar->Listening());
        setenv(GallwentRegistrarLink::kSocketVariable, registrar->Socket().c_str(), 1);
        for (const char* name : {"ss", "nearToCriticalBattery", "sensorGroup", "keepalive"})
            Gallwent::Inst().RegisterMessageHandler(
                name,
                [this, name = std::string(name)](const char* arguments, const char*, unsigned) {
                    delivered->Add(name + " " + arguments);
                });
    }
    void TearDown() override {
        GallwentTestControl::Reset();  // drops the link before the registrar goes
        unsetenv(GallwentRegistrarLink::kSocketVariable);
        registrar.reset();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::vector<sample_fleet::Robot> robots;
    std::unique_ptr<sample_fleet::Registrar> registrar;
    std::shared_ptr<Delivered> delivered = std::make_shared<Delivered>();
};

TEST_F(GallwentRegistrarTest, RegisterListSessionBatteryAndHangUp) {
    // Credentials before the start register nothing; the running manager registers.
    ASSERT_TRUE(Gallwent::Inst().SetUserCredentials("station-1", "", "", "token"));
    ASSERT_TRUE(Gallwent::Inst().Start(delivered, 0, nullptr));
    auto sip = GallwentProxy::Inst().GetConnMgrSip()->GetSipGallwent();
    RegistrationWatch watch(sip, delivered);
    ASSERT_TRUE(Gallwent::Inst().SetUserCredentials("station-1", "", "", "token"));
    ASSERT_TRUE(delivered->WaitFor("registered"));
    const SipContactList contacts = sip->m_model.sipContactList.Get();
    ASSERT_EQ(contacts.size(), robots.size());
    EXPECT_EQ(contacts.front().friendlyName, robots[0].friendlyName);
    EXPECT_EQ(contacts.front().officialName, robots[0].officialName);
    EXPECT_EQ(registrar->Events(), std::vector<std::string>{"register station-1"});
    // A registrar without settings for the user hands over none.
    EXPECT_EQ(sip->m_model.sipUserSettings.Get(), nullptr);
    // The registrar's domain completes an address without one: a robot's serial number names it.
    std::string bySerial = robots[0].friendlyName;
    ASSERT_TRUE(GallwentProxy::Inst().GetConnMgrSip()->ValidateSipUri(bySerial, true, true));
    EXPECT_EQ(bySerial, robots[0].officialName);
    EXPECT_EQ(contacts.front().locationId, robots[0].locationId);

    // A robot nobody knows refuses; a known one accepts and reports its battery.
    GallwentConnectRequest unknown;
    unknown.officialName = "sip:nobody@sample.invalid";
    ASSERT_TRUE(Gallwent::Inst().Connect(unknown));
    EXPECT_TRUE(delivered->WaitFor("connected sip:nobody@sample.invalid 3 0"));
    GallwentConnectRequest request;
    request.officialName = robots[0].officialName;
    ASSERT_TRUE(Gallwent::Inst().Connect(request));
    const std::string name = robots[0].friendlyName;
    ASSERT_TRUE(delivered->WaitFor("connected " + name + " 1 4"));
    EXPECT_TRUE(Gallwent::Inst().IsConnected());
    EXPECT_TRUE(delivered->WaitFor("sensorGroup batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0"));
    EXPECT_TRUE(delivered->WaitFor("ss battUPS 1 16 0 0"));

    // Head and drive commands reach the robot in order and cost battery; below the
    // near-critical level the robot warns once.
    ASSERT_TRUE(Gallwent::Inst().SendCommand("headMoveDelta 2 -1", 0));
    ASSERT_TRUE(Gallwent::Inst().SendCommand("enableFeature heartbeat true", 0));
    ASSERT_TRUE(Gallwent::Inst().SendCommand("RobotHeadControl -ZoomToValue 2 0", 0));
    EXPECT_TRUE(delivered->WaitFor("ss battUPS 1 14 0 0"));
    EXPECT_TRUE(delivered->WaitFor("nearToCriticalBattery "));
    // Asked for heartbeats, the robot keeps sending them, as a robot does.
    EXPECT_TRUE(delivered->WaitFor("keepalive 1"));
    EXPECT_TRUE(delivered->WaitFor("keepalive 2"));
    EXPECT_EQ(registrar->LinesOf(name),
              (std::vector<std::string>{"headMoveDelta 2 -1", "enableFeature heartbeat true",
                                        "RobotHeadControl -ZoomToValue 2 0"}));
    ASSERT_TRUE(registrar->SetBattery(name, 60));
    EXPECT_TRUE(delivered->WaitFor("ss battUPS 1 60 0 0"));

    // The station hangs up: the robot hears it, the session ends with the station's code,
    // and lines after it reach no robot.
    ASSERT_TRUE(Gallwent::Inst().Disconnect(1, nullptr));
    EXPECT_TRUE(delivered->WaitFor("done " + name + " 1"));
    ASSERT_TRUE(Gallwent::Inst().SendCommand("headMoveDelta 1 1", 0));
    EXPECT_TRUE(GallwentProxy::Inst().UnregisterSipUser(true));
    ASSERT_TRUE(registrar->WaitForEvent("unregister", 10s));
    EXPECT_EQ(
        registrar->Events(),
        (std::vector<std::string>{"register station-1", "refuse sip:nobody@sample.invalid",
                                  "connect " + name, "disconnect " + name + " 1", "unregister"}));
    EXPECT_EQ(registrar->LinesOf(name).size(), 3u);
}

TEST_F(GallwentRegistrarTest, ASecondStationIsRefusedAndTheFirstKeepsItsRobots) {
    ASSERT_TRUE(Gallwent::Inst().Start(delivered, 0, nullptr));
    auto sip = GallwentProxy::Inst().GetConnMgrSip()->GetSipGallwent();
    RegistrationWatch watch(sip, delivered);
    ASSERT_TRUE(Gallwent::Inst().SetUserCredentials("station-1", "", "", "token"));
    ASSERT_TRUE(delivered->WaitFor("registered"));

    // Another station (or a probe of the socket) comes and goes: refused, told so.
    {
        const int second = os::ConnectOwnerOnly(registrar->Socket(), SOCK_STREAM, 1000);
        ASSERT_GE(second, 0);
        ASSERT_TRUE(registrar->WaitForEvent("refuse station", 10s));
        std::string answer(256, '\0');
        const ssize_t n = ::recv(second, answer.data(), answer.size(), 0);
        ASSERT_GT(n, 0);
        EXPECT_NE(answer.find("\"registered\":false"), std::string::npos) << answer;
        EXPECT_NE(answer.find("\"code\":480"), std::string::npos) << answer;
        ::close(second);
    }

    // The first station still reaches its robots.
    GallwentConnectRequest request;
    request.officialName = robots[0].officialName;
    ASSERT_TRUE(Gallwent::Inst().Connect(request));
    EXPECT_TRUE(delivered->WaitFor("connected " + robots[0].friendlyName + " 1 4"));
    ASSERT_TRUE(Gallwent::Inst().Disconnect(1, nullptr));
    EXPECT_TRUE(delivered->WaitFor("done " + robots[0].friendlyName + " 1"));
}

// The registrar goes away (killed, or its socket closed) during a session: the manager says so
// as a real one says its network has gone, the session ending with a failure and the
// registration with it; later lines go nowhere and end nothing twice.
TEST_F(GallwentRegistrarTest, TheRegistrarsEndEndsTheSessionAndTheRegistration) {
    ASSERT_TRUE(Gallwent::Inst().Start(delivered, 0, nullptr));
    auto sip = GallwentProxy::Inst().GetConnMgrSip()->GetSipGallwent();
    RegistrationWatch watch(sip, delivered);
    ASSERT_TRUE(Gallwent::Inst().SetUserCredentials("station-1", "", "", "token"));
    ASSERT_TRUE(delivered->WaitFor("registered"));
    GallwentConnectRequest request;
    request.officialName = robots[0].officialName;
    ASSERT_TRUE(Gallwent::Inst().Connect(request));
    ASSERT_TRUE(delivered->WaitFor("connected " + robots[0].friendlyName + " 1 4"));

    registrar.reset();
    EXPECT_TRUE(delivered->WaitFor("done " + robots[0].friendlyName + " 2"));
    EXPECT_TRUE(delivered->WaitFor("unregistered"));
    EXPECT_FALSE(Gallwent::Inst().IsConnected());
    EXPECT_FALSE(sip->m_model.registrationStatus.Get());
    EXPECT_TRUE(Gallwent::Inst().SendCommand("headMoveDelta 1 1", 0));
}

// A registrar that refuses the registration with a response code: the code, then that a reply
// came, as the station's sign-in reads them to end at once.
TEST_F(GallwentRegistrarTest, ARefusalCarriesItsResponseCode) {
    const auto socket = folder / "refusing.sock";
    const int listening = os::ListenOwnerOnly(socket, SOCK_STREAM, 1);
    ASSERT_GE(listening, 0);
    setenv(GallwentRegistrarLink::kSocketVariable, socket.c_str(), 1);
    ASSERT_TRUE(Gallwent::Inst().Start(delivered, 0, nullptr));
    auto sip = GallwentProxy::Inst().GetConnMgrSip()->GetSipGallwent();
    ASSERT_TRUE(Gallwent::Inst().SetUserCredentials("station-2", "", "", "token"));
    const int station = os::AcceptOwnerOnly(listening, 5000);
    ASSERT_GE(station, 0);
    const std::string refusal = R"({"op":"registered","registered":false,"code":480,"contacts":[]})"
                                "\n";
    ASSERT_EQ(::send(station, refusal.data(), refusal.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(refusal.size()));
    for (int i = 0; i < 500 && !sip->m_model.registrationReply.Get(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(sip->m_model.registrationReply.Get());
    EXPECT_EQ(sip->m_model.registrationResponseCode.Get(), 480u);
    EXPECT_FALSE(sip->m_model.registrationStatus.Get());
    ::close(station);
    ::close(listening);
}

// The user's settings come with the registration and are there when its status is reported
// (the sign-in reads them then); a field of another type keeps its default rather than
// stopping the link, an application entry that is no object is skipped.
TEST_F(GallwentRegistrarTest, TheUsersSettingsArriveWithTheRegistrationBeforeItsStatus) {
    Json::Value settings;
    settings["displayName"] = "Dr Ward";
    settings["pluriSence"] = 1;
    settings["externalGuest"] = true;
    settings["telestration"] = "no";  // not a boolean: the default stays
    Json::Value chart;
    chart["name"] = "Chart";
    chart["url"] = "http://127.0.0.2:8080/chart";
    chart["preload"] = true;
    chart["number"] = 7;
    Json::Value records;
    records["name"] = "Records";
    records["url"] = "https://records.example/";
    records["clientId"] = "ward";
    records["isDefault"] = 1;  // not a boolean
    settings["vuradicareApplications"].append(chart);
    settings["vuradicareApplications"].append("not an application");
    settings["vuradicareApplications"].append(records);
    registrar->SetUserSettings(settings);

    ASSERT_TRUE(Gallwent::Inst().Start(delivered, 0, nullptr));
    auto sip = GallwentProxy::Inst().GetConnMgrSip()->GetSipGallwent();
    // What the station's registration observer finds when the status changes.
    class SettingsAtRegistration : public Observer {
    public:
        explicit SettingsAtRegistration(std::shared_ptr<SipGallwent> sip, Delivered& delivered)
            : m_sip(std::move(sip)), m_delivered(delivered) {
            m_sip->m_model.registrationStatus.Attach(this);
        }
        ~SettingsAtRegistration() override { m_sip->m_model.registrationStatus.Detach(this); }
        void Update(Subject*) override {
            const auto settings = m_sip->m_model.sipUserSettings.Get();
            m_delivered.Add(std::string("registered with ") +
                            (settings ? settings->displayName : "no settings"));
        }

    private:
        std::shared_ptr<SipGallwent> m_sip;
        Delivered& m_delivered;
    } watch(sip, *delivered);
    ASSERT_TRUE(Gallwent::Inst().SetUserCredentials("station-1", "", "", "token"));
    ASSERT_TRUE(delivered->WaitFor("registered with Dr Ward"));

    const std::shared_ptr<SipUserSettings> got =
        GallwentProxy::Inst().GetConnMgrSip()->GetSipUserSettings();
    ASSERT_TRUE(got);
    const SipUserSettings record = got->GetUserRecord();
    EXPECT_EQ(record.pluriSence, 1);
    EXPECT_TRUE(record.externalGuest);
    EXPECT_TRUE(record.telestration);
    EXPECT_FALSE(record.desktopSharing);
    ASSERT_EQ(record.vuradicareApplications.size(), 2u);
    const VuradicareApplication& first = record.vuradicareApplications[0];
    EXPECT_EQ(first.name, "Chart");
    EXPECT_EQ(first.url, "http://127.0.0.2:8080/chart");
    EXPECT_TRUE(first.preload);
    EXPECT_EQ(first.number, 7);
    const VuradicareApplication& second = record.vuradicareApplications[1];
    EXPECT_EQ(second.name, "Records");
    EXPECT_EQ(second.clientId, "ward");
    EXPECT_FALSE(second.isDefault);
}

}  // namespace
