/*
 * Drives the DPI reader through the fake screen of the win32 layer and checks what it publishes. A
 * refresh reads the screen, stores the DPI and a scale of DPI / 96, and notifies observers; a
 * refresh that fails leaves both values alone. The fake screen is shared state, so each test puts
 * it back to 96.
 */
#include <gtest/gtest.h>

#include "Anvelle/LogCapture.h"
#include "apps/Wardmere/DpiManager.h"
#include "win32/ScreenDc.h"

namespace {

class CountingObserver : public Observer {
public:
    void Update(Subject*) override { ++updates; }
    int updates = 0;
};

TEST(DpiManager, RefreshReadsTheScreenAndScalesByIt) {
    DpiManager dpi;
    CountingObserver observer;
    dpi.m_dpi.Attach(&observer);
    struct Case {
        int screenDpi;
        double scale;
        int scaledFifty;
    } cases[] = {{96, 1.0, 50}, {120, 1.25, 63}, {144, 1.5, 75}};
    // Half pixels round up: 50 * 1.25 is 62.5, and 63 is expected.
    for (const Case& c : cases) {
        win32::SetScreenDpi(c.screenDpi, c.screenDpi);
        EXPECT_TRUE(dpi.RefreshDpi());
        EXPECT_EQ(dpi.m_dpi.Get(), static_cast<unsigned>(c.screenDpi));
        EXPECT_DOUBLE_EQ(dpi.m_scale.Get(), c.scale);
        EXPECT_EQ(dpi.Scale(50), c.scaledFifty);
    }
    EXPECT_EQ(observer.updates, 3);  // also when the value did not change
    // The observer is declared after dpi and so is destroyed first; detach it while its pointer is
    // still valid.
    dpi.m_dpi.Detach(&observer);
    win32::SetScreenDpi(96, 96);
}

TEST(DpiManager, AFailedReadKeepsThePreviousValues) {
    LogCapture log;
    // Set before construction, because the 144 expected at the end can only come from the
    // constructor's own read.
    win32::SetScreenDpi(144, 144);
    DpiManager dpi;
    win32::SetScreenDcAvailable(false);
    EXPECT_FALSE(dpi.RefreshDpi());
    EXPECT_TRUE(log.Contains("screenDc != NULL"));
    // The device context has to be back, or the next refresh would stop at that check and not
    // reach the one for a zero DPI.
    win32::SetScreenDcAvailable(true);
    win32::SetScreenDpi(0, 0);
    EXPECT_FALSE(dpi.RefreshDpi());
    EXPECT_TRUE(log.Contains("dpiX > 0"));
    EXPECT_EQ(dpi.m_dpi.Get(), 144u);
    EXPECT_DOUBLE_EQ(dpi.m_scale.Get(), 1.5);
    win32::SetScreenDpi(96, 96);
}

}  // namespace
