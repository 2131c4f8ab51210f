#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/RobotControl/SipObservers.h"

namespace {

class CountingRegistration : public SipRegistrationObserver {
public:
    using SipRegistrationObserver::SipRegistrationObserver;
    void Update(Subject* subject) override { updates.push_back(subject); }
    std::vector<Subject*> updates;
};

class CountingState : public SipStateObserver {
public:
    using SipStateObserver::SipStateObserver;
    void Update(Subject* subject) override { ++updates; }
    int updates = 0;
};

TEST(SipObservers, RegistrationObserverWatchesTheFiveValuesWhileAttached) {
    auto sip = std::make_shared<SipGallwent>();
    auto& model = sip->m_model;
    {
        Attached<CountingRegistration> observer(sip);
        model.registrationStatus.Set(true);
        model.registrationResponseCode.Set(480u);
        model.registrationReply.Set(true);
        model.loggingOut.Set(false);
        model.sipUserSettings.Set(nullptr);
        model.sipState.Set(1);  // not a registration value
        EXPECT_EQ(observer.updates,
                  (std::vector<Subject*>{&model.registrationStatus, &model.registrationResponseCode,
                                         &model.registrationReply, &model.loggingOut,
                                         &model.sipUserSettings}));
        // The observer keeps the connection manager's object alive.
        EXPECT_EQ(sip.use_count(), 2);
    }
    EXPECT_EQ(sip.use_count(), 1);
    // Detached: changes after destruction reach nobody (a dangling observer would crash here).
    model.registrationStatus.Set(false);

    Attached<CountingState> state(sip);
    model.sipState.Set(1);
    model.registrationStatus.Set(true);
    EXPECT_EQ(state.updates, 1);

    Attached<CountingRegistration> empty(nullptr);  // attaches nothing, detaches nothing
    EXPECT_TRUE(empty.updates.empty());
}

TEST(SipObservers, AnObserverMadeWhileAnotherThreadNotifiesIsCalledOnlyWhileWhole) {
    // The connection manager's thread changes the state without pause while observers come and
    // go. An observer attached before its own part exists would be called through its base
    // (a pure virtual call) or, as it goes, after its counter is gone.
    auto sip = std::make_shared<SipGallwent>();
    std::atomic<bool> done{false};
    std::thread notifier([&] {
        for (int i = 0; !done; ++i) sip->m_model.sipState.Set(i);
    });
    for (int i = 0; i < 2000; ++i) Attached<CountingState> observer(sip);
    done = true;
    notifier.join();
    EXPECT_EQ(sip->m_model.sipState.ObserverCount(), 0u);
}

TEST(SipObservers, RobotPredicates) {
    const struct {
        const char* userAgent;
        unsigned features;
        bool webRtc;
        bool version40;
    } cases[] = {
        {"", 0x40, false, false},
        {"Quellin YV Endpoint (Rev 40.0.1)", 0x40, true, true},
        {"Quellin YV Endpoint (Rev 39.9.9)", 0x40, true, false},
        {"Quellin YV Endpoint (Rev 40.0.1)", 0x00, false, true},
        {"Quellin YV Endpoint iPad (Rev 41.2)", 0xFF, true, true},
        {"Quellin Helmstead Windows (Rev 50.2.77)", 0x40, false, false},
        {"Polycom SoundStation", 0x40, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsRobotContactWithWebRtc(c.userAgent, c.features), c.webRtc)
            << c.userAgent << " " << c.features;
        EXPECT_EQ(IsRobotVersion40OrLater(c.userAgent), c.version40) << c.userAgent;
    }
}

}  // namespace
