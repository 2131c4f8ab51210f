// A person's input in the windows of one class, told from input elsewhere on the desktop, as
// XTest plays it on a private X server.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/platform/xdesktop/OnPrivateServer.h"
#include "tests/support/Deadline.h"
#include "tests/support/XTestClient.h"
#include "xdesktop/ClassInput.h"

namespace {

using namespace std::chrono_literals;

class ClassInputOnServer : public OnPrivateServer<XTestClient> {
protected:
    ClassInputOnServer() : OnPrivateServer(640, 480) {}
    void SetUp() override {
        OnPrivateServer::SetUp();
        if (!Ready()) return;
        station = client.Make(0, 0, 200, 200);
        client.SetClass(station, "wardmere", "Wardmere");
        other = client.Make(300, 0, 200, 200);
        client.SetClass(other, "xterm", "XTerm");
        client.Map(station);
        client.Map(other);
    }
    // Waits for the count to reach `expected`; a count beyond it fails too.
    bool Counted(int expected) {
        testing_support::WaitUntil([&] { return inputs >= expected; }, 10s, testing_support::Sleep,
                                   5ms);
        return inputs == expected;
    }

    XTestClient::WindowId station = 0, other = 0;
    std::atomic<int> inputs{0};
};

// Keys count while the focus is in the class's window, the pointer's input while it is over one;
// the same input in another program's window does not. Input is handled in order, so once a
// later input has counted, an earlier one that did not has been passed over for good. (Where
// the focus or the pointer is, is asked when the input is handled: each step leaves the one it
// tests where it is until a later input has counted.)
TEST_F(ClassInputOnServer, KeysInFocusAndPointerInputOverTheClassWindowsCount) {
    xdesktop::ClassInput watch(
        "Wardmere", [&] { ++inputs; }, 0ms);
    ASSERT_TRUE(watch.Running());
    constexpr unsigned kKeyA = 38;  // an X key code of the server's default map

    client.Focus(station);
    client.PressKey(kKeyA);
    EXPECT_TRUE(Counted(1)) << "a key in the station's window";

    client.Focus(other);
    client.PressKey(kKeyA);
    client.MovePointer(50, 50);
    EXPECT_TRUE(Counted(2)) << "a key in another window counts not, the pointer over ours does";

    client.MovePointer(350, 50);
    client.Click(4);  // the wheel
    client.Click(1);
    client.Focus(station);
    client.PressKey(kKeyA);
    EXPECT_TRUE(Counted(3)) << "the pointer, the wheel and a click over another window count not";

    client.MovePointer(60, 60);
    EXPECT_TRUE(Counted(4));
    client.Click(4);
    EXPECT_TRUE(Counted(5)) << "the wheel over the station's window";
    client.Click(1);
    EXPECT_TRUE(Counted(6)) << "a click over the station's window";
}

}  // namespace
