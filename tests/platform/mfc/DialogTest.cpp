/*
 * Drives dialogs and property sheets through their message loops, with posted tasks playing the
 * user. DoModal blocks until the window ends, so a test that needs input posts its task first; the
 * loop then runs it, and the task reads or changes controls and closes the window. What the task
 * saw is kept in locals and checked after DoModal returns. The fixture registers the templates
 * before each test, since dialogs and pages find them by number.
 */
#include <gtest/gtest.h>

#include <thread>

#include "mfc/AfxControls.h"
#include "mfc/Dialog.h"
#include "mfc/FrameWnd.h"
#include "mfc/PropertySheet.h"
#include "win32/Controls.h"
#include "win32/MessageBox.h"

namespace {

constexpr UINT IDD_PROXY = 289;
constexpr int IDC_ADDRESS = 1172;
constexpr int IDC_PORT = 1613;
constexpr int IDC_ENABLED = 1453;
constexpr int IDC_MODE = 1500;
constexpr int IDC_HISTORY = 1240;

// Templates are built in memory: 289 for the proxy dialog, 401 and 402 for sheet pages. The number
// 9999 must stay unregistered, because the tests of a failed start depend on it.
void RegisterTemplates() {
    DialogTemplate proxy;
    proxy.caption = "Proxy Server";
    proxy.style |= WS_VISIBLE;
    proxy.items = {
        {IDC_ADDRESS, "Edit", "", WS_VISIBLE, {10, 10, 200, 30}},
        {IDC_PORT, "Edit", "", WS_VISIBLE, {10, 40, 100, 60}},
        {IDC_ENABLED, "Button", "Use proxy", WS_VISIBLE | BS_AUTOCHECKBOX, {10, 70, 100, 90}},
        {IDC_MODE, "ComboBox", "", WS_VISIBLE, {10, 100, 100, 120}},
        {IDC_HISTORY, "SysListView32", "", WS_VISIBLE, {10, 130, 200, 180}},
        {IDOK, "Button", "OK", WS_VISIBLE, {100, 190, 150, 210}},
        {IDCANCEL, "Button", "Cancel", WS_VISIBLE, {160, 190, 210, 210}},
    };
    AfxRegisterDialogTemplate(IDD_PROXY, proxy);
    DialogTemplate page;
    // A page sits inside its sheet's window, so it takes a child style in place of the template's
    // default one.
    page.style = WS_CHILD;
    page.items = {{IDC_PORT, "Edit", "", WS_VISIBLE, {0, 0, 50, 20}}};
    AfxRegisterDialogTemplate(401, page);
    AfxRegisterDialogTemplate(402, page);
}

class ProxyDialog : public CDialog {
public:
    ProxyDialog() : CDialog(IDD_PROXY) {}
    CString m_address = "proxy.local";
    int m_port = 8080;
    int m_enabled = 0;
    int m_toggles = 0;
    CComboBox m_mode;
    CListCtrl m_history;

protected:
    // The same list serves both directions: members go to the controls when the dialog opens, and
    // controls go back to the members on OK. The DDX_Control lines attach the combo box and list
    // objects to their windows.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, IDC_MODE, m_mode);
        DDX_Control(dx, IDC_HISTORY, m_history);
        DDX_Text(dx, IDC_ADDRESS, m_address);
        DDX_Text(dx, IDC_PORT, m_port);
        DDX_Check(dx, IDC_ENABLED, m_enabled);
    }
    BOOL OnInitDialog() override {
        // The base call runs the first data exchange, which attaches m_mode and m_history. It has
        // to come first, or the calls below would have no window to act on.
        CDialog::OnInitDialog();
        m_mode.AddString("Automatic");
        m_mode.AddString("Manual");
        m_mode.SetCurSel(0);
        m_history.InsertColumn(0, "Time");
        m_history.InsertItem(0, "10:00");
        m_history.SetItemText(0, 1, "ok");
        return TRUE;
    }
    // Only counts click notifications; the check mark itself is flipped by the BS_AUTOCHECKBOX
    // style.
    afx_msg void OnToggle() { ++m_toggles; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProxyDialog, CDialog)
ON_BN_CLICKED(IDC_ENABLED, &ProxyDialog::OnToggle)
END_MESSAGE_MAP()

void Click(CWnd& dialog, int id) {
    ::SendMessageA(::GetDlgItem(dialog.m_hWnd, id), BM_CLICK, 0, 0);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTemplates(); }
};

TEST_F(DialogTest, ModalDialogShowsDataTakesInputAndReturnsOk) {
    ProxyDialog dialog;
    CString seenAddress, seenPort;
    bool seenVisible = false;
    int seenRows = 0;
    CString seenCell;
    // Posted before DoModal, which does not return until the dialog ends. Capturing by reference
    // is fine because this function's locals outlive the loop that runs the task.
    win32::PostTask(GetCurrentThreadId(), [&] {
        // Runs inside DoModal's loop: read what the user sees, then act as the user.
        dialog.GetDlgItemText(IDC_ADDRESS, seenAddress);
        dialog.GetDlgItemText(IDC_PORT, seenPort);
        seenVisible = dialog.IsWindowVisible() != FALSE;
        seenRows = dialog.m_history.GetItemCount();
        seenCell = dialog.m_history.GetItemText(0, 1);
        dialog.SetDlgItemText(IDC_ADDRESS, "10.0.0.1");
        dialog.SetDlgItemText(IDC_PORT, "3128");
        Click(dialog, IDC_ENABLED);
        win32::SelectListItem(dialog.m_mode.m_hWnd, 1);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(seenAddress, "proxy.local");
    EXPECT_EQ(seenPort, "8080");
    EXPECT_TRUE(seenVisible);
    EXPECT_EQ(seenRows, 1);
    EXPECT_EQ(seenCell, "ok");
    EXPECT_EQ(dialog.m_address, "10.0.0.1");
    EXPECT_EQ(dialog.m_port, 3128);
    // One click shows up twice: the check state reaches m_enabled through the data exchange on OK,
    // while m_toggles was raised at once through the message map.
    EXPECT_EQ(dialog.m_enabled, 1);
    EXPECT_EQ(dialog.m_toggles, 1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);  // the window is gone, the data stays
}

TEST_F(DialogTest, BadNumberKeepsTheDialogOpenUntilCancelled) {
    // Collects the message boxes raised while it is in scope, so it has to exist before the dialog
    // runs.
    win32::MessageBoxScript boxes;
    ProxyDialog dialog;
    bool openAfterOk = false;
    win32::PostTask(GetCurrentThreadId(), [&] {
        // The text starts like a number but does not end as one, so the exchange on OK fails, one
        // message box appears and the dialog stays open.
        dialog.SetDlgItemText(IDC_PORT, "-12x");
        Click(dialog, IDOK);
        openAfterOk = dialog.IsModalRunning() && IsWindow(dialog.m_hWnd);
        dialog.SendMessage(WM_CLOSE);  // the close box cancels
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(openAfterOk);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Please enter an integer.");
    // Neither the failed exchange nor the cancel stores anything, so the member keeps its initial
    // 8080.
    EXPECT_EQ(dialog.m_port, 8080);
}

TEST_F(DialogTest, ModelessDialogControlsAreStateAndDisabledButtonsDoNothing) {
    ProxyDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_PROXY));
    EXPECT_TRUE(dialog.IsWindowVisible());
    CWnd* box = dialog.GetDlgItem(IDC_ENABLED);
    ASSERT_NE(box, nullptr);
    CString label;
    box->GetWindowText(label);
    EXPECT_EQ(label, "Use proxy");
    // A disabled button ignores BM_CLICK entirely: no notification is sent and the check mark does
    // not change. The same click after enabling it does both.
    box->EnableWindow(FALSE);
    Click(dialog, IDC_ENABLED);
    EXPECT_EQ(dialog.m_toggles, 0);
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_ENABLED), BST_UNCHECKED);
    box->EnableWindow(TRUE);
    Click(dialog, IDC_ENABLED);
    EXPECT_EQ(dialog.m_toggles, 1);
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_ENABLED), BST_CHECKED);
    // A modeless dialog hides on OK.
    Click(dialog, IDOK);
    EXPECT_FALSE(dialog.IsWindowVisible());
    // OK copied the controls to the members before hiding the window, so the checked box arrives
    // as 1.
    EXPECT_EQ(dialog.m_enabled, 1);
    // Hiding leaves the window in existence, so it is destroyed explicitly here.
    dialog.DestroyWindow();
}

TEST_F(DialogTest, MissingTemplateFails) {
    CDialog dialog(9999);
    // A dialog that cannot start returns -1, which differs from both IDOK and IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(DialogTest, OwnerIsDisabledWhileAModalWindowRunsAndEnabledAfterwards) {
    CFrameWnd& owner = *new CFrameWnd;  // a frame frees itself when its window is destroyed
    ASSERT_TRUE(owner.Create(nullptr, "Owner"));
    bool disabledInDialog = false, disabledInSheet = false;

    CDialog dialog(IDD_PROXY, &owner);
    win32::PostTask(GetCurrentThreadId(), [&] {
        // Sampled inside the loop, since the owner is enabled again by the time DoModal returns.
        disabledInDialog = !owner.IsWindowEnabled();
        dialog.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(owner.IsWindowEnabled());

    CPropertyPage page(401);
    CPropertySheet sheet("Sheet", &owner);
    sheet.AddPage(&page);
    win32::PostTask(GetCurrentThreadId(), [&] {
        disabledInSheet = !owner.IsWindowEnabled();
        Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(owner.IsWindowEnabled());

    CDialog missing(9999, &owner);  // a failed start gives the owner back too
    // No task is posted here: no loop would start to run it.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_TRUE(owner.IsWindowEnabled());

    EXPECT_TRUE(disabledInDialog);
    EXPECT_TRUE(disabledInSheet);
    // The frame deletes itself in this call, so owner must not be used afterwards.
    owner.DestroyWindow();
}

// Counts the sheet's calls to a page. OnSetActive returns TRUE to accept the activation.
class CountingPage : public CPropertyPage {
public:
    explicit CountingPage(UINT id) : CPropertyPage(id) {}
    int oks = 0, activations = 0;
    void OnOK() override { ++oks; }
    BOOL OnSetActive() override {
        ++activations;
        return TRUE;
    }
};

TEST_F(DialogTest, PropertySheetMakesPagesOnDemandAndOkReachesThem) {
    CountingPage first(401), second(402);
    CPropertySheet sheet("Joystick");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    // Starts as true so that the check below fails if the task never runs.
    bool secondMadeEarly = true;
    win32::PostTask(GetCurrentThreadId(), [&] {
        secondMadeEarly = second.m_hWnd != nullptr;
        // Opening the sheet activates the first page, this call the second, and the next one the
        // first again, which gives counts of 2 and 1.
        sheet.SetActivePage(1);
        sheet.SetActivePage(0);
        Click(sheet, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_FALSE(secondMadeEarly);
    EXPECT_EQ(first.activations, 2);
    EXPECT_EQ(second.activations, 1);
    EXPECT_EQ(first.oks, 1);
    // The second page is not the active one when OK is clicked, yet it is told too, because its
    // window has been made by then.
    EXPECT_EQ(second.oks, 1);
}

}  // namespace
