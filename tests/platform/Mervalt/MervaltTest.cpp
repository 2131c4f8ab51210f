/*
 * Checks how Mervalt chooses the active network adapter from a list and how its background thread
 * keeps that list fresh. The tests inject an adapter source, so the choice does not depend on the
 * machine; the real system list is read only for loopback checks. Initialize has to succeed before
 * StartThread, and Shutdown ends the refreshing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Mervalt/Mervalt.h"
#include "tests/support/Deadline.h"

namespace {
// The two flags after the type are "up" and "loopback".
std::vector<NetworkAdapter> Fixture() {
    return {{"lo", NetworkAdapter::kWired, true, true},
            {"eth0", NetworkAdapter::kWired, false, false},
            {"wlan0", NetworkAdapter::kWireless, true, false}};
}
}  // namespace

TEST(Mervalt, AdapterTypesAndTheActiveConnection) {
    Mervalt m("", "");
    m.SetAdapterSource(Fixture);
    ASSERT_TRUE(m.Initialize(8, 1000));
    EXPECT_EQ(m.GetNetworkType("wlan0"), NetworkAdapter::kWireless);
    EXPECT_EQ(m.GetNetworkType("eth0"), NetworkAdapter::kWired);
    EXPECT_EQ(m.GetNetworkType("missing"), -1);
    EXPECT_EQ(m.GetActiveConnectionType(), "Wireless");  // eth0 is down, lo does not count

    ASSERT_TRUE(m.Initialize(1, 1000));  // keeps only the first adapter
    EXPECT_EQ(m.Adapters().size(), 1u);
    EXPECT_EQ(m.GetActiveConnectionType(), "None");
    // A zero interval is refused, whatever the adapter limit.
    EXPECT_FALSE(m.Initialize(8, 0));
}

TEST(Mervalt, MonitoringThreadRefreshesUntilShutdown) {
    Mervalt m("", "");
    EXPECT_FALSE(m.StartThread());  // not initialised
    // Atomic because the source is also called from the monitoring thread.
    std::atomic<int> calls{0};
    m.SetAdapterSource([&] {
        ++calls;
        return Fixture();
    });
    ASSERT_TRUE(m.Initialize(8, 5));
    ASSERT_TRUE(m.StartThread());
    EXPECT_FALSE(m.StartThread());
    EXPECT_TRUE(
        testing_support::WaitUntil([&] { return m.RefreshCount() >= 3; }, std::chrono::seconds(5)));
    m.Shutdown();
    EXPECT_FALSE(m.IsThreadRunning());
    const int after = calls;
    // Gives a thread that was still running time to call the source again, which would change the
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(calls, after);
    // A repeated Shutdown must be harmless.
    m.Shutdown();
}

TEST(MervaltFactory, OneInstancePerProcess) {
    auto a = MervaltFactory::Instance("", "");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, MervaltFactory::Instance("", ""));
    EXPECT_FALSE(Mervalt::ReadSystemAdapters().empty());  // at least the loopback
}

TEST(Mervalt, TheActiveAdapterCarriesItsAddressAndSignal) {
    Mervalt m("", "");
    std::vector<NetworkAdapter> adapters(3);
    adapters[0] = {"lo", NetworkAdapter::kWired, true, true, "127.0.0.1", "", 0};
    adapters[1] = {"eth0", NetworkAdapter::kWired, false, false, "", "", 0};
    adapters[2] = {"wlan0", NetworkAdapter::kWireless, true, false, "192.0.2.5", "Ward-3", 80};
    // Captures the vector by reference, so a later change to it reaches Mervalt with the next
    // Update.
    m.SetAdapterSource([&] { return adapters; });
    // A limit of 0 does not cut the list: the third adapter is still found.
    ASSERT_TRUE(m.Initialize(0, 1000));
    auto active = m.GetActiveAdapter();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->name, "wlan0");
    EXPECT_EQ(active->address, "192.0.2.5");
    EXPECT_EQ(active->networkName, "Ward-3");
    EXPECT_EQ(active->signal, 80);

    adapters[2].up = false;
    m.Update();
    EXPECT_FALSE(m.GetActiveAdapter());

    // The system's own list: the loopback adapter has its address.
    for (const NetworkAdapter& a : Mervalt::ReadSystemAdapters())
        if (a.loopback) {
            EXPECT_EQ(a.address, "127.0.0.1");
        }
}
