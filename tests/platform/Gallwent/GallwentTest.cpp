/*
 * Drives the one Gallwent instance of the process through its public calls, while
 * GallwentTestControl plays the far end: it injects results, scripts refusals and reads back what
 * was sent. The fixture resets that shared state around each case, so no connection, script or
 * recorded command leaks into the next. Injected events reach the handlers on a library thread,
 * not on the thread that injected them. A case therefore has to wait, by a future or by Flush,
 * before it reads what a callback stored.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentTestControl.h"

namespace {

// Records what the manager delivers and on which thread.
class RecordingCallbacks : public Gallwent::CallbackObject {
public:
    void onReserved1() override {}
    void onInboundConnectionResult(const InboundConnectionResult&) override {}
    // Runs on the library thread and stores without a lock, so a test may read outbound and thread
    // only after it has waited for the delivery.
    void onOutboundConnectionResult(const OutboundConnectionResult& r) override {
        outbound.push_back(r);
        thread = std::this_thread::get_id();
    }
    void onSessionDone(const SessionResult& r) override { sessionsDone.push_back(r); }
    // The two texts differ so that a test can tell whether the detailed flag came through
    // unchanged.
    void GetHostInfoXml(bool detailed, std::string& out) override {
        out = detailed ? "detailed" : "short";
    }
    void onIncomingRingingMessage(const std::string& xml) override { ringing.push_back(xml); }
    void onReserved9() override {}
    bool onReserved10() override { return true; }
    void onReserved11() override {}
    void OnSipPresenceStatusChange(const SipContact& c) override { presence.push_back(c); }
    bool onReserved13() override { return false; }

    std::vector<OutboundConnectionResult> outbound;
    std::vector<SessionResult> sessionsDone;
    std::vector<std::string> ringing;
    std::vector<SipContact> presence;
    // Written by outbound results alone; until one arrives it holds the default id, which equals
    // that of no running thread.
    std::thread::id thread;
};

class GallwentTest : public ::testing::Test {
protected:
    // The reset comes before the case as well, since Inst() is shared with other tests that may
    // run in the same process.
    void SetUp() override { GallwentTestControl::Reset(); }
    void TearDown() override { GallwentTestControl::Reset(); }
};

TEST_F(GallwentTest, InjectedRobotMessageReachesHandlerOnLibraryThread) {
    // A promise can be set once only: a second delivery of the message would make set_value throw
    // on the library thread.
    std::promise<std::tuple<std::string, std::string, std::thread::id>> got;
    Gallwent::Inst().RegisterMessageHandler(
        "ss", [&](const char* args, const char* payload, unsigned int length) {
            got.set_value({args, std::string(payload, length), std::this_thread::get_id()});
        });

    // The explicit length 3 keeps the zero byte in the payload; built from the literal alone, the
    // string would end after \x01. The handler likewise rebuilds it from the length it is given,
    // not from a terminator.
    ASSERT_TRUE(GallwentTestControl::InjectRobotMessage("ss", "battUPS 1 50",
                                                        std::string("\x01\x00\x02", 3)));
    auto future = got.get_future();
    // The time limit turns a lost message into a failure. It must be an ASSERT, because get()
    // below would otherwise block for ever.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto [args, payload, thread] = future.get();
    EXPECT_EQ(args, "battUPS 1 50");
    EXPECT_EQ(payload, std::string("\x01\x00\x02", 3));
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(thread, GallwentTestControl::LibraryThreadId());

    // With no handler registered under the name, the injection itself reports false.
    EXPECT_FALSE(GallwentTestControl::InjectRobotMessage("noSuchMessage", ""));
}

TEST_F(GallwentTest, CommandsAreReadBackInOrderAndRefusedWhenNotTaken) {
    Gallwent& g = Gallwent::Inst();
    EXPECT_TRUE(g.SendCommand("keepalive", 0));
    EXPECT_TRUE(g.SendCommand(std::string("webrtc2qxrtp body"), 2002));
    // An empty command is refused even while commands are accepted.
    EXPECT_FALSE(g.SendCommand("", 0));
    GallwentTestControl::SetCommandsAccepted(false);
    EXPECT_FALSE(g.SendCommand("LaserControl -Mode 3", 0));

    auto sent = GallwentTestControl::SentCommands();
    // Four commands were tried and two refused; a refused one leaves no record, so the indexes
    // below are those of the first two.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text, "keepalive");
    EXPECT_EQ(sent[0].messageType, 0);
    EXPECT_EQ(sent[1].text, "webrtc2qxrtp body");
    EXPECT_EQ(sent[1].messageType, 2002);
}

TEST_F(GallwentTest, ConnectionLifecycleFollowsInjectedResults) {
    Gallwent& g = Gallwent::Inst();
    auto callbacks = std::make_shared<RecordingCallbacks>();
    GallwentConnectRequest request;
    request.officialName = "sip:robot1@host";
    request.friendlyName = "Robot 1";
    EXPECT_FALSE(g.Connect(request)) << "not started";

    ASSERT_TRUE(g.Start(callbacks, 0, nullptr));
    ASSERT_TRUE(g.Connect(request));
    // A successful Connect only starts the attempt: it stays pending until an outcome arrives, and
    // a second Connect is refused meanwhile.
    EXPECT_TRUE(g.IsConnectionPending());
    EXPECT_FALSE(g.Connect(request)) << "already pending";

    OutboundConnectionResult result;
    result.resultCode = 1;
    result.remoteName = "sip:robot1@host";
    // The session role is carried in this object: the 2 set here is what GetSessionRole returns
    // once the result is delivered.
    auto info = std::make_shared<SipPluriSenceInfo>();
    info->role = 2;
    result.spPluriSenceInfo = info;
    GallwentTestControl::InjectOutboundConnectionResult(result);
    // Waits for the library thread; without it the state and the recorded result below would be
    // read too early.
    GallwentTestControl::Flush();

    EXPECT_TRUE(g.IsConnected());
    EXPECT_FALSE(g.IsConnectionPending());
    EXPECT_EQ(g.GetSessionRole(), 2);
    EXPECT_EQ(g.GetConnectedEndpointName(), "sip:robot1@host");
    ASSERT_EQ(callbacks->outbound.size(), 1u);
    // Compares pointers, so the callback must be handed the very object injected, not an equal
    // copy.
    EXPECT_EQ(callbacks->outbound[0].spPluriSenceInfo, info);
    // The outcome names the far end the attempt called.
    EXPECT_EQ(callbacks->outbound[0].sipUri, "sip:robot1@host");
    // The injected result set neither sipUri nor displayName; both come from the request given to
    // Connect.
    EXPECT_EQ(callbacks->outbound[0].displayName, "Robot 1");
    EXPECT_EQ(callbacks->thread, GallwentTestControl::LibraryThreadId());

    // A null text is allowed and is recorded as hadText false, distinct from a text that was
    // given.
    EXPECT_TRUE(g.Disconnect(23, nullptr));
    EXPECT_FALSE(g.IsConnected());
    EXPECT_FALSE(g.Disconnect(1, "again")) << "nothing left to end";
    auto disconnections = GallwentTestControl::Disconnections();
    // The second Disconnect returned false, yet it is recorded too, so there are two entries.
    ASSERT_EQ(disconnections.size(), 2u);
    EXPECT_EQ(disconnections[0].resultCode, 23);
    EXPECT_FALSE(disconnections[0].hadText);
    EXPECT_EQ(disconnections[1].text, "again");
}

TEST_F(GallwentTest, CancelledAttemptEndsWithItsOutcome) {
    Gallwent& g = Gallwent::Inst();
    auto callbacks = std::make_shared<RecordingCallbacks>();
    ASSERT_TRUE(g.Start(callbacks, 0, nullptr));
    GallwentConnectRequest request;
    request.officialName = "sip:robot2@host";
    ASSERT_TRUE(g.Connect(request));

    // Cancelling still produces an outbound result: the code passed here comes back as its
    // resultCode, and the names are taken from the request.
    g.CancelConnectionAttempt(15);
    GallwentTestControl::Flush();
    EXPECT_FALSE(g.IsConnectionPending());
    ASSERT_EQ(callbacks->outbound.size(), 1u);
    EXPECT_EQ(callbacks->outbound[0].resultCode, 15);
    EXPECT_EQ(callbacks->outbound[0].remoteName, "sip:robot2@host");
    EXPECT_EQ(callbacks->outbound[0].sipUri, "sip:robot2@host");
}

TEST_F(GallwentTest, StartRefusesMissingCallbacksAndScriptedFailure) {
    Gallwent& g = Gallwent::Inst();
    EXPECT_FALSE(g.Start(nullptr, 0, nullptr));
    GallwentTestControl::SetStartAllowed(false);
    // Valid callbacks are passed, so the refusal can come only from the scripted failure.
    EXPECT_FALSE(g.Start(std::make_shared<RecordingCallbacks>(), 0, nullptr));
    EXPECT_FALSE(g.IsStarted());
}

TEST_F(GallwentTest, SessionEndRingingPresenceAndHostInfoReachCallbacks) {
    Gallwent& g = Gallwent::Inst();
    auto callbacks = std::make_shared<RecordingCallbacks>();
    ASSERT_TRUE(g.Start(callbacks, 0, nullptr));
    // Puts the instance straight into a connected session, without Connect, so that the injected
    // end has something to finish.
    GallwentTestControl::SetConnected(true, 1, "sip:robot3@host");

    SessionResult done;
    done.resultCode = 4;
    done.remoteName = "sip:robot3@host";
    GallwentTestControl::InjectSessionDone(done);
    GallwentTestControl::InjectRinging("<AutoAnswer>disabled</AutoAnswer>");
    SipContact contact;
    contact.officialName = "sip:robot3@host";
    contact.presence = 3;
    GallwentTestControl::InjectPresence(contact);
    std::string hostInfo;
    // There is no Flush in this case: the checks below rely on the events injected earlier having
    // been delivered by the time this request returns.
    ASSERT_TRUE(GallwentTestControl::RequestHostInfoXml(true, hostInfo));

    EXPECT_FALSE(g.IsConnected());
    ASSERT_EQ(callbacks->sessionsDone.size(), 1u);
    EXPECT_EQ(callbacks->sessionsDone[0].resultCode, 4);
    EXPECT_EQ(callbacks->ringing, std::vector<std::string>{"<AutoAnswer>disabled</AutoAnswer>"});
    ASSERT_EQ(callbacks->presence.size(), 1u);
    EXPECT_EQ(callbacks->presence[0].presence, 3);
    EXPECT_EQ(hostInfo, "detailed");
}

}  // namespace
