// Payloads of window messages travel as registered tokens.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "apps/Wardmere/Core/MessagePayloads.h"
#include "win32/Window.h"

namespace {

constexpr UINT WM_TEST_PAYLOAD = 0x8002;  // a page call: name and arguments
constexpr UINT WM_OTHER = 0x815;

// Counts living objects, so a test can see that a payload was destroyed and not merely dropped
// from the registry.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

// Filled by FrameProc and emptied in SetUp, so that no test sees the calls of another.
std::vector<std::string> g_handled;

// The handler's side: takes what it was given, and only that.
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TEST_PAYLOAD) {
        // Both tokens are taken before either result is looked at, so a valid second payload does
        // not stay registered when the first is missing.
        auto name = MessagePayloads::Process().Take<std::string>(message, wParam);
        auto args = MessagePayloads::Process().Take<std::vector<std::string>>(message, lParam);
        // Without a name nothing is recorded; missing or empty arguments give "name()".
        if (name)
            g_handled.push_back(*name + "(" + (args && !args->empty() ? (*args)[0] : "") + ")");
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class MessagePayloadsTest : public ::testing::Test {
protected:
    // Runs for each test, so the class is registered repeatedly; the result is not checked,
    // because the window is created by class name.
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "PayloadTestFrame";
        RegisterClassA(&wc);
        frame = CreateWindowExA(0, "PayloadTestFrame", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
        g_handled.clear();
    }
    void TearDown() override { DestroyWindow(frame); }
    HWND frame = nullptr;
};

}  // namespace

TEST_F(MessagePayloadsTest, PostedPayloadsReachTheHandlerInPostOrderAndAreFreed) {
    auto& registry = MessagePayloads::Process();
    // The registry is shared by the whole process, so the test compares with the count at its
    // start and not with zero.
    const size_t before = registry.Count();
    std::thread sender([&] {  // another thread, as the engine's callbacks are
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(registry.Post(
                frame, WM_TEST_PAYLOAD,
                std::make_unique<std::string>("QXH_call" + std::to_string(i)),
                std::make_unique<std::vector<std::string>>(std::vector<std::string>{"a"})));
    });
    // Joining first means all three messages are queued before the pump runs, which makes the
    // expected order certain.
    sender.join();
    win32::PumpPendingMessages();
    EXPECT_EQ(g_handled,
              (std::vector<std::string>{"QXH_call0(a)", "QXH_call1(a)", "QXH_call2(a)"}));
    EXPECT_EQ(registry.Count(), before);
}

TEST_F(MessagePayloadsTest, UnknownTokensDoNothingAndDoNotCrash) {
    auto& registry = MessagePayloads::Process();
    // Registered but not posted with its own message, so the token must still be valid at the end.
    const auto token = registry.Register(WM_TEST_PAYLOAD, std::make_unique<std::string>("real"));
    // Values another process could post: raw addresses, garbage, a real token of another message.
    std::string onStack = "forged";
    // Each value is used for both parameters, so both Take calls in FrameProc meet it.
    for (WPARAM value : {WPARAM(0x1234), reinterpret_cast<WPARAM>(&onStack), WPARAM(-1)})
        PostMessageA(frame, WM_TEST_PAYLOAD, value, value);
    // FrameProc does not take payloads for WM_OTHER, so the real token is not used up.
    PostMessageA(frame, WM_OTHER, token, 0);
    win32::PumpPendingMessages();
    EXPECT_TRUE(g_handled.empty());
    // Asking for the wrong type answers null and leaves the payload registered, as the next Take
    // shows.
    EXPECT_EQ(registry.Take<std::vector<std::string>>(WM_TEST_PAYLOAD, token),
              nullptr);  // wrong type
    auto real = registry.Take<std::string>(WM_TEST_PAYLOAD, token);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(*real, "real");
    EXPECT_EQ(registry.Take<std::string>(WM_TEST_PAYLOAD, token), nullptr);  // used up
}

// With a null window Post answers false, and both payloads must be destroyed by then: alive is 0
// and the registry is back at its earlier count.
TEST_F(MessagePayloadsTest, AFailedPostFreesThePayloadAndNullPayloadsAreTokenZero) {
    auto& registry = MessagePayloads::Process();
    const size_t before = registry.Count();
    EXPECT_FALSE(registry.Post(nullptr, WM_TEST_PAYLOAD, std::make_unique<Counted>(),
                               std::make_unique<Counted>()));
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(registry.Count(), before);
    // A null payload takes no entry and gets token 0, and taking 0 gives null again, so zero can
    // stand for "no payload" in a message.
    EXPECT_EQ(registry.Register(WM_TEST_PAYLOAD, std::unique_ptr<Counted>()), 0u);
    EXPECT_EQ(registry.Take<Counted>(WM_TEST_PAYLOAD, 0), nullptr);
}
