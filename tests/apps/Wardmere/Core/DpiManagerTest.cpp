// The DPI manager: scale by screen resolution, observers on every refresh, a failing screen.

#include <gtest/gtest.h>

#include "Anvelle/Subject.h"
#include "apps/Wardmere/Core/DpiManager.h"
#include "win32/ScreenDc.h"

namespace {
struct CountingObserver : Observer {
    int updates = 0;
    void Update(Subject*) override { ++updates; }
};
}  // namespace

TEST(DpiManager, ScaleFollowsTheScreenAndObserversHearEveryRefresh) {
    struct Case {
        int dpi;
        double scale;
        int scaled50;
    };
    DpiManager& dpi = DpiManager::GetInstance();
    CountingObserver dpiObserver, scaleObserver;
    dpi.m_dpi.Attach(&dpiObserver);
    dpi.m_scale.Attach(&scaleObserver);
    int refreshes = 0;
    for (const Case c :
         {Case{96, 1.0, 50}, Case{120, 1.25, 63}, Case{144, 1.5, 75}, Case{144, 1.5, 75}}) {
        win32::SetScreenDpi(c.dpi, c.dpi);
        ASSERT_TRUE(dpi.RefreshDpi());
        ++refreshes;
        EXPECT_EQ(dpi.m_dpi.Get(), static_cast<unsigned>(c.dpi));
        EXPECT_DOUBLE_EQ(dpi.m_scale.Get(), c.scale);
        EXPECT_EQ(dpi.Scale(50), c.scaled50);
    }
    EXPECT_EQ(dpiObserver.updates, refreshes);  // also when the value did not change
    EXPECT_EQ(scaleObserver.updates, refreshes);

    // No screen: nothing changes and no observer hears anything.
    win32::SetScreenDcAvailable(false);
    EXPECT_FALSE(dpi.RefreshDpi());
    win32::SetScreenDcAvailable(true);
    EXPECT_EQ(dpi.m_dpi.Get(), 144u);
    EXPECT_EQ(dpiObserver.updates, refreshes);
    dpi.m_dpi.Detach(&dpiObserver);
    dpi.m_scale.Detach(&scaleObserver);
    win32::SetScreenDpi(0, 0);
}
