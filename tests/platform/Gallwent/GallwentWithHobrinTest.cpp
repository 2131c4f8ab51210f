// The SIP connection manager and the fleet monitor are used side by side by the application
// object: both headers must build in one translation unit.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentTestControl.h"
#include "Hobrin/Fms2PostDataCallbacks.h"
#include "Hobrin/Hobrin.h"

namespace {

class NoCallbacks : public Gallwent::CallbackObject {
public:
    void onReserved1() override {}
    void onInboundConnectionResult(const InboundConnectionResult&) override {}
    void onOutboundConnectionResult(const OutboundConnectionResult&) override {}
    void onSessionDone(const SessionResult&) override {}
    void GetHostInfoXml(bool, std::string&) override {}
    void onIncomingRingingMessage(const std::string&) override {}
    void onReserved9() override {}
    bool onReserved10() override { return false; }
    void onReserved11() override {}
    void OnSipPresenceStatusChange(const SipContact&) override {}
    bool onReserved13() override { return false; }
};

class StationFleetCallbacks : public Hobrin::Fms2PostDataCallbacks {
public:
    std::string GetGallwentText() override { return {}; }
    int GetNetworkType(const std::string&) override { return -1; }
};

TEST(GallwentWithHobrin, StartTakesTheStationsFleetCallbacks) {
    GallwentTestControl::Reset();
    StationFleetCallbacks fleet;
    EXPECT_TRUE(Gallwent::Inst().Start(std::make_shared<NoCallbacks>(), 0, &fleet));
    EXPECT_TRUE(Gallwent::Inst().IsStarted());
    GallwentTestControl::Reset();
}

}  // namespace
