// Window classes made for CWnd windows, and the wait cursor's nesting.

#include <gtest/gtest.h>

#include <cstring>

#include "mfc/WaitCursor.h"
#include "mfc/Wnd.h"
#include "mfc/WndClassRegistration.h"

TEST(WndClassRegistration, OneClassPerCombinationRoutedToTheObject) {
    const char* plain = AfxRegisterWndClass(0);
    // This compares pointers, not text: the same combination gives back the very same name.
    EXPECT_EQ(AfxRegisterWndClass(0), plain);  // registered once
    const char* view =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, AfxLoadStandardArrowCursor(),
                            AfxSysColorBrush(COLOR_WINDOW + 1));
    EXPECT_STRNE(view, plain);
    ASSERT_TRUE(AfxRegisterNamedWndClass("ProgramOwnClass"));
    // Registering a name again counts as success, while an empty name is refused.
    EXPECT_TRUE(AfxRegisterNamedWndClass("ProgramOwnClass"));
    EXPECT_FALSE(AfxRegisterNamedWndClass(""));

    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "ProgramOwnClass", "w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The handle leads back to the C++ object even though the class was registered by name.
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.GetSafeHwnd()), &wnd);
    char name[64] = {};
    GetClassNameA(wnd.GetSafeHwnd(), name, sizeof(name));
    EXPECT_STREQ(name, "ProgramOwnClass");
    wnd.DestroyWindow();
}

TEST(WaitCursor, NestsAndNeverGoesBelowZero) {
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
    {
        CWaitCursor outer;
        AfxBeginWaitCursor();
        EXPECT_EQ(AfxWaitCursorDepth(), 2);
        // Balances only the explicit call, taking the depth from 2 to 1; the destructor of outer
        // takes it to 0.
        AfxEndWaitCursor();
    }
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
    // An unmatched end is ignored. A negative depth would swallow the next begin.
    AfxEndWaitCursor();
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
}
