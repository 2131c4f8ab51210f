/*
 * Checks the fleet monitor's data callbacks and its start. The callbacks answer from the objects
 * handed to Attach and fall back to -1 or an empty text without them. The monitor keeps failed
 * reports from before its start and passes page events to a callback. Its state is global, so the
 * test resets it at both ends.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentTestControl.h"
#include "Hobrin/Hobrin.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Shell/FleetMonitorSetup.h"

namespace {

TEST(HelmsteadFms2PostDataCallbacks, AnswersOnlyWhileAttached) {
    HelmsteadFms2PostDataCallbacks callbacks;
    auto network = std::make_shared<Mervalt>("", "");
    // A made-up adapter list keeps the result independent of the machine's own network.
    network->SetAdapterSource([] {
        return std::vector<NetworkAdapter>{{"wlan0", NetworkAdapter::kWireless, true}};
    });
    ASSERT_TRUE(network->Initialize(0, 1000));
    GallwentTestControl::Reset();
    GallwentTestControl::SetFleetText("fleet-text");

    EXPECT_EQ(callbacks.GetNetworkType("wlan0"), -1);
    EXPECT_EQ(callbacks.GetGallwentText(), "");

    // Without a station configuration just the text is withheld; the network type needs the
    // network object alone.
    callbacks.Attach(nullptr, network, &Gallwent::Inst());
    EXPECT_EQ(callbacks.GetNetworkType("wlan0"), NetworkAdapter::kWireless);
    EXPECT_EQ(callbacks.GetGallwentText(), "");  // no station configuration
    callbacks.Attach(&g_stationConfig, network, &Gallwent::Inst());
    EXPECT_EQ(callbacks.GetGallwentText(), "fleet-text");

    callbacks.Detach();
    EXPECT_EQ(callbacks.GetNetworkType("wlan0"), -1);
    EXPECT_EQ(callbacks.GetGallwentText(), "");
}

TEST(HobrinStart, TheMonitorKeepsTheCallbacksAndRetriesFailedReports) {
    Hobrin::ResetMonitorForTesting();
    // No fleet host is configured in this root: reports fail and wait.
    EXPECT_FALSE(Hobrin::ReportQuellinEvent(1, 2, "before start", 0, 0, 1, 2));
    EXPECT_EQ(Hobrin::PendingFailureReports(), 1u);

    HelmsteadFms2PostDataCallbacks callbacks;
    InitializeHobrin(&callbacks);
    EXPECT_TRUE(Hobrin::IsInitialized());
    EXPECT_EQ(Hobrin::GetPostDataCallbacks(), &callbacks);
    // Nothing could be delivered, so the count is 0 and the report goes back to waiting without
    // being doubled.
    EXPECT_EQ(Hobrin::RetryPreInitFailureReports(), 0);
    EXPECT_EQ(Hobrin::PendingFailureReports(), 1u);  // still undeliverable, kept once

    std::vector<std::string> raised;
    Hobrin::SetCEFInvokeEventCallback(
        [&](const std::string& path, const Json::Value&) { raised.push_back(path); });
    EXPECT_TRUE(Hobrin::RaisePageEvent("/fleet/notice", Json::Value("x")));
    EXPECT_EQ(raised, std::vector<std::string>{"/fleet/notice"});
    // The monitor holds the address of callbacks and a lambda that refers to raised. Both are
    // locals, so it has to let go of them before the test returns.
    Hobrin::ResetMonitorForTesting();
    EXPECT_FALSE(Hobrin::RaisePageEvent("/fleet/notice", Json::Value()));
}

}  // namespace
