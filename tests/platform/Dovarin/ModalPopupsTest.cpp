// Dismissing the modal popup in front of a closing owner.

#include <gtest/gtest.h>

#include "Dovarin/ModalPopups.h"
#include "mfc/Dialog.h"
#include "win32/Constants.h"
#include "win32/Window.h"

namespace {

constexpr UINT IDD_POPUP = 7001;

// Gives each test a registered popup template and a visible owner window. The owner is created
// directly and then attached to a CWnd, because the dialogs want a CWnd as parent while the
// dismissal takes the plain handle.
class ModalPopupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DialogTemplate popup;
        popup.caption = "Popup";
        popup.items = {{IDCANCEL, "Button", "Cancel", WS_VISIBLE, {0, 0, 50, 20}}};
        AfxRegisterDialogTemplate(IDD_POPUP, popup);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ModalPopupsOwner";
        RegisterClassA(&wc);
        ownerHwnd = CreateWindowExA(0, "ModalPopupsOwner", "owner", WS_VISIBLE, 0, 0, 100, 100,
                                    nullptr, nullptr, nullptr, nullptr);
        owner.Attach(ownerHwnd);
    }
    void TearDown() override {
        // Detaching first keeps the CWnd destructor from destroying the same window again.
        owner.Detach();
        DestroyWindow(ownerHwnd);
    }
    HWND ownerHwnd = nullptr;
    CWnd owner;
};

}  // namespace

TEST_F(ModalPopupsTest, AModalDialogIsClosedAsCancelAndReported) {
    CDialog dialog(IDD_POPUP, &owner);
    HWND dismissed = nullptr;
    bool reported = false;
    // DoModal does not return until the dialog ends, so the dismissal is queued beforehand and
    // runs inside the dialog's own message loop.
    win32::PostTask(GetCurrentThreadId(), [&] {
        reported = dovarin::DismissTopLevelModalPopup(ownerHwnd, nullptr, true, false, &dismissed);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(reported);
    EXPECT_NE(dismissed, nullptr);
    EXPECT_NE(dismissed, ownerHwnd);
    // Nothing left in front of the owner.
    EXPECT_FALSE(dovarin::DismissTopLevelModalPopup(ownerHwnd, nullptr, true, false, &dismissed));
    EXPECT_EQ(dismissed, nullptr);
}

TEST_F(ModalPopupsTest, ForceDestroysAndFilterOrModelessPopupsAreLeftAlone) {
    CDialog modeless;
    ASSERT_TRUE(modeless.Create(IDD_POPUP, &owner));
    modeless.ShowWindow(SW_SHOW);
    HWND dismissed = nullptr;
    // With the third argument true, an enabled owner means no modal popup. The next call drops
    // that condition, but its filter rejects the window.
    EXPECT_FALSE(dovarin::DismissTopLevelModalPopup(ownerHwnd, nullptr, true, false,
                                                    &dismissed));  // owner enabled
    EXPECT_FALSE(dovarin::DismissTopLevelModalPopup(
        ownerHwnd, [](HWND) { return false; }, false, false, &dismissed));
    EXPECT_TRUE(IsWindow(modeless.m_hWnd));

    // Copied because MFC clears m_hWnd when the window is destroyed.
    const HWND popup = modeless.m_hWnd;
    EXPECT_TRUE(dovarin::DismissTopLevelModalPopup(ownerHwnd, nullptr, false, true, &dismissed));
    EXPECT_EQ(dismissed, popup);
    EXPECT_FALSE(IsWindow(popup));
}
