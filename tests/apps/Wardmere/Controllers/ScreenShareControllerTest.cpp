/*
 * Checks the pictures and lists the screen-share routes return: display captures, the connected
 * displays and window icons. The fixture installs three simulated displays, the middle one a
 * mirroring device, so that list positions and device numbers differ. Replies are decoded as BMP
 * files with Le16 and Le32 and compared by size, header and single pixels. The icon test shares
 * g_icon with its window procedure and uses a second thread to own a window that does not respond.
 */
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "tests/apps/Wardmere/Controllers/ControllerTestFixture.h"
#include "win32/Constants.h"
#include "win32/Display.h"
#include "win32/Gdi.h"
#include "win32/Window.h"

namespace {

// Copies the bytes because header fields such as the one at offset 2 are not aligned for a 32-bit
// read. The result is little-endian only on a little-endian host, and b must hold four bytes from
// at onwards.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, size_t at) {
    std::uint16_t v;
    std::memcpy(&v, &b[at], 2);
    return v;
}

class ScreenShareTest : public ControllerTest {
protected:
    // The devices are number 0 at 1366 x 768, number 1 the mirror, and number 2 placed to the
    // right of the first at x = 1366 with the default size.
    void SetUp() override {
        ControllerTest::SetUp();
        win32::DisplayConfig small;
        small.width = 1366;
        small.height = 768;
        win32::DisplayConfig mirror;
        mirror.stateFlags = DISPLAY_DEVICE_MIRRORING_DRIVER;
        win32::DisplayConfig big;
        big.x = 1366;
        win32::SetDisplays({small, mirror, big});
    }
    void TearDown() override {
        win32::ResetDisplays();
        ControllerTest::TearDown();
    }
};

// A window procedure gets no test object, so the icon reaches it through this global; while it is
// null, WM_GETICON is answered with no icon.
HICON g_icon = nullptr;
LRESULT IconProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETICON && wParam == ICON_BIG) return reinterpret_cast<LRESULT>(g_icon);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

TEST_F(ScreenShareTest, DisplayPictureIsAFullResolutionBottomUpBmpOfThatMonitor) {
    // Taken before the first request and compared at the end, so a bitmap or device context left
    // behind by any of the calls, failing ones included, shows up.
    const size_t objects = win32::LiveGdiObjectCount();
    const Response reply = Call("GET", "app/screen-share/get-screen-thumbail?id=0");
    EXPECT_EQ(reply.contentType, "image/bmp");
    const auto& bmp = reply.body;
    // A row is 1366 x 3 = 4098 bytes, padded to a multiple of four: 4100. With 768 rows and 54
    // bytes of headers the file has 3148854 bytes.
    ASSERT_EQ(bmp.size(), 54u + 4100u * 768u);
    EXPECT_EQ(Le16(bmp, 0), 0x4D42);
    EXPECT_EQ(Le32(bmp, 2), 54u + 4100u * 768u);
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), 1366u);
    EXPECT_EQ(Le32(bmp, 22), 768u);
    EXPECT_EQ(Le16(bmp, 26), 1);
    EXPECT_EQ(Le16(bmp, 28), 24);
    EXPECT_EQ(Le32(bmp, 30), 0u);
    EXPECT_EQ(Le32(bmp, 34), 4100u * 768u);
    // The top screen row is the last row of the file; pixel (x, y) holds B = x, G = y, R = 32.
    const size_t topRow = 54 + 4100u * 767u;
    // Pixel 5 of the top row starts 15 bytes into it and has x = 5, y = 0, so its bytes are 5, 0
    // and 32.
    EXPECT_EQ(bmp[topRow + 5 * 3 + 0], 5);
    EXPECT_EQ(bmp[topRow + 5 * 3 + 1], 0);
    EXPECT_EQ(bmp[topRow + 5 * 3 + 2], 32);
    // The first row in the file is y = 767, which does not fit a byte; its low eight bits are 255.
    EXPECT_EQ(bmp[54 + 1 * 3 + 1], 767 & 255);  // bottom row first

    // The second entry of the list is the device after the mirror: the red part tells which.
    const Response second = Call("GET", "app/screen-share/get-screen-thumbail?id=1");
    ASSERT_EQ(Le32(second.body, 18), 1920u);
    // The third byte of the first pixel is its red part: 96 for device 2, against 32 for device 0
    // above.
    EXPECT_EQ(second.body[54 + 2], 96);
    // The list has two entries, so 2 is just past its end and -1 just before its start; both give
    // an empty body, whereas a missing id throws.
    for (const char* id : {"2", "-1"})
        EXPECT_TRUE(
            Call("GET", std::string("app/screen-share/get-screen-thumbail?id=") + id).body.empty());
    EXPECT_THROW(Call("GET", "app/screen-share/get-screen-thumbail"), std::invalid_argument);
    EXPECT_EQ(win32::LiveGdiObjectCount(), objects);
}

TEST_F(ScreenShareTest, ConnectedDisplaysListDeviceNumbersOrNull) {
    // The mirror is skipped but the numbers are not closed up, hence 0 and 2. The id of the
    // picture route is a position in this list instead: id=1 means device 2.
    EXPECT_EQ(CallText("GET", "app/screen-share/get-connected-displays"),
              "{\n\t\"activeDisplaysList\" : \n\t[\n\t\t0,\n\t\t2\n\t]\n}");
    // No displays at all gives null, not an object with an empty list.
    win32::SetDisplays({});
    EXPECT_EQ(CallText("GET", "app/screen-share/get-connected-displays"), "null");
}

TEST_F(ScreenShareTest, WindowIconWithoutAlphaTakesItsMaskAndAHungWindowGivesNothing) {
    // 2 x 1 icon: pixel 0 opaque (mask 0), pixel 1 transparent (mask 1); no alpha of its own.
    const std::uint32_t colour[2] = {0x00112233, 0x00445566};
    const std::uint32_t mask[2] = {0, 1};
    ICONINFO info;
    info.hbmColor = CreateBitmap(2, 1, 1, 32, colour);
    info.hbmMask = CreateBitmap(2, 1, 1, 1, mask);
    g_icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so the originals can go while g_icon stays usable.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    WNDCLASSA wc;
    wc.lpfnWndProc = IconProc;
    wc.lpszClassName = "IconTestWindow";
    RegisterClassA(&wc);
    HWND window =
        CreateWindowA("IconTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const Response reply =
        Call("GET", "app/screen-share/get-app-window-thumbail?id=" +
                        std::to_string(reinterpret_cast<std::uintptr_t>(window)));
    // Two pixels of four bytes make 8 bytes of data, and a 32-bit row needs no padding.
    ASSERT_EQ(reply.body.size(), 54u + 8u);
    EXPECT_EQ(Le16(reply.body, 28), 32);
    // Mask 0 sets the alpha byte, turning 00112233 into FF112233; the pixel with mask 1 keeps its
    // colour and an alpha of 0.
    EXPECT_EQ(Le32(reply.body, 54), 0xFF112233u);
    EXPECT_EQ(Le32(reply.body, 58), 0x00445566u);
    EXPECT_TRUE(Call("GET", "app/screen-share/get-app-window-thumbail?id=0").body.empty());
    DestroyWindow(window);

    // A window that does not answer WM_GETICON falls back to its class icon.
    WNDCLASSA plain;
    plain.lpfnWndProc = DefWindowProcA;
    plain.lpszClassName = "ClassIconWindow";
    RegisterClassA(&plain);
    HWND classIconWindow =
        CreateWindowA("ClassIconWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const std::string classIconUrl =
        "app/screen-share/get-app-window-thumbail?id=" +
        std::to_string(reinterpret_cast<std::uintptr_t>(classIconWindow));
    // With neither a window icon nor a class icon the body is empty; the same address gives a
    // picture once the class has one.
    EXPECT_TRUE(Call("GET", classIconUrl).body.empty());
    win32::SetClassIcons("ClassIconWindow", g_icon, nullptr);
    EXPECT_EQ(Call("GET", classIconUrl).body.size(), 54u + 8u);
    // Cleared so that the class does not keep a handle to an icon that is destroyed at the end of
    // the test.
    win32::SetClassIcons("ClassIconWindow", nullptr, nullptr);
    DestroyWindow(classIconWindow);

    // A window whose thread does not answer: the question is bounded, the body empty.
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    HWND hung = nullptr;
    // Messages sent to a window are handled by the thread that created it. This one sits in a
    // condition wait and pumps nothing, so WM_GETICON gets no answer.
    std::thread owner([&] {
        HWND own = CreateWindowA("IconTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        std::unique_lock<std::mutex> lock(mutex);
        hung = own;
        cv.notify_all();
        // Waiting releases the mutex, which lets the test thread see the handle. The window is
        // destroyed here afterwards because DestroyWindow works only on the owning thread.
        cv.wait(lock, [&] { return release; });
        DestroyWindow(own);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return hung != nullptr; });
    }
    EXPECT_TRUE(Call("GET", "app/screen-share/get-app-window-thumbail?id=" +
                                std::to_string(reinterpret_cast<std::uintptr_t>(hung)))
                    .body.empty());
    {
        // Set under the mutex so that the owner cannot check the flag, miss the notification and
        // then sleep for good.
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    cv.notify_all();
    // The thread uses the mutex, the condition variable and the flags by reference, so it must end
    // before they go out of scope; its window must also be gone before the icon is destroyed.
    owner.join();
    DestroyIcon(g_icon);
}
