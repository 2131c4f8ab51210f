// The proxy server dialog against the stored proxy of the HTTP client.

#include <gtest/gtest.h>

#include "Cindral/HttpUtils.h"
#include "apps/Wardmere/Shell/ProxyServerDialog.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "tests/support/TempProductRoot.h"
#include "win32/MessageBox.h"
#include "win32/Window.h"

namespace {

// Drives the proxy dialog as a user would and compares the outcome with the proxy settings the
// HTTP client holds. The fixture supplies a temporary product root, a recorder for message boxes
// and a plain main frame window, which the dialog's error box must have as its owner. Submit fills
// both fields and clicks OK, and Stored reads the settings back. The port parser is tested by
// itself, without a window.
class ProxyServerDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ProxyTestFrame";
        RegisterClassA(&wc);
        g_mainFrameHwnd = CreateWindowExA(0, "ProxyTestFrame", "frame", WS_VISIBLE, 0, 0, 500, 500,
                                          nullptr, nullptr, nullptr, nullptr);
        frame.Attach(g_mainFrameHwnd);
    }
    void TearDown() override {
        // The handle is released before the window is destroyed, so the CWnd has no window left to
        // destroy in its own destructor.
        frame.Detach();
        DestroyWindow(g_mainFrameHwnd);
        g_mainFrameHwnd = nullptr;
    }
    // Types into the dialog and presses OK.
    void Submit(ProxyServerDialog& dialog, const char* address, const char* port) {
        dialog.SetDlgItemText(ProxyServerDialog::IDC_ADDRESS, address);
        dialog.SetDlgItemText(ProxyServerDialog::IDC_PORT, port);
        // SendMessage returns after the click has been handled, so callers can check the boxes,
        // the window and the stored proxy at once.
        SendMessageA(GetDlgItem(dialog.m_hWnd, IDOK), BM_CLICK, 0, 0);
    }
    std::pair<std::string, std::uint32_t> Stored() {
        std::string host;
        std::uint32_t port = 0;
        EXPECT_TRUE(HttpUtils::GetProxySettings(host, port, 0, true));
        return {host, port};
    }

    TempProductRoot root;
    win32::MessageBoxScript boxes;
    CWnd frame;
};

}  // namespace

TEST(ProxyPortTextTest, LeadingNumberWithinThe32BitRange) {
    struct Case {
        const char* text;
        // No value means the text was refused, which differs from the 0 that an empty text gives.
        std::optional<std::int32_t> port;
    };
    // Digits are read up to the first other character, so "80abc" gives 80. 2147483647 still fits
    // and one more is refused. A negative number passes this step.
    const Case cases[] = {{"", 0},
                          {"8080", 8080},
                          {"80abc", 80},
                          {"abc", std::nullopt},
                          {"-5", -5},
                          {"2147483647", INT32_MAX},
                          {"2147483648", std::nullopt},
                          {"99999999999", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ProxyServerDialog::ParsePortText(c.text), c.port) << c.text;
}

TEST_F(ProxyServerDialogTest, AnAddressWithAnEmptyPortIsAnInvalidPortAndTheDialogStaysOpen) {
    ProxyServerDialog dialog;
    ASSERT_TRUE(dialog.Create(&frame));
    // The empty port parses as 0, which is not accepted beside an address. Nothing is stored and
    // the user can correct the entry.
    Submit(dialog, "proxy.example", "");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Invalid port.");
    EXPECT_EQ(boxes.Calls()[0].caption, "Proxy Server");
    EXPECT_EQ(boxes.Calls()[0].owner, g_mainFrameHwnd);
    EXPECT_TRUE(IsWindow(dialog.m_hWnd));
    EXPECT_EQ(Stored().first, "");
    // The refused dialog is still open, so it is closed here before TearDown destroys the frame.
    dialog.DestroyWindow();
}

TEST_F(ProxyServerDialogTest, AValidHostAndPortReachTheHttpClientAndTheNextDialogShowsThem) {
    {
        ProxyServerDialog dialog;
        ASSERT_TRUE(dialog.Create(&frame));
        // The blanks around the host must be gone in the stored value.
        Submit(dialog, "  proxy.example  ", "3128");
        EXPECT_TRUE(boxes.Calls().empty());
        EXPECT_EQ(dialog.m_hWnd, nullptr);  // closed as OK
        EXPECT_TRUE(dialog.Changed());
    }
    EXPECT_EQ(Stored(), std::make_pair(std::string("proxy.example"), 3128u));

    // A new dialog object has to get its texts from the stored settings, as nothing was typed into
    // it.
    ProxyServerDialog next;
    ASSERT_TRUE(next.Create(&frame));
    CString host, port;
    next.GetDlgItemText(ProxyServerDialog::IDC_ADDRESS, host);
    next.GetDlgItemText(ProxyServerDialog::IDC_PORT, port);
    EXPECT_EQ(std::string(host), "proxy.example");
    EXPECT_EQ(std::string(port), "3128");

    Submit(next, "", "");  // both empty: the proxy is cleared
    EXPECT_EQ(Stored(), std::make_pair(std::string(""), 0u));
}

TEST_F(ProxyServerDialogTest, APortAboveTheMaximumIsReplacedAtOnceAndLosingActivationSavesNothing) {
    ProxyServerDialog dialog;
    ASSERT_TRUE(dialog.Create(&frame));
    // Setting the text is enough to trigger the limit: 70000 reads back as 65535 before OK is
    // pressed.
    dialog.SetDlgItemText(ProxyServerDialog::IDC_PORT, "70000");
    CString port;
    dialog.GetDlgItemText(ProxyServerDialog::IDC_PORT, port);
    EXPECT_EQ(std::string(port), "65535");

    // With this address and port 65535 both fields are filled, so an empty stored host shows that
    // closing by lost activation discards them.
    dialog.SetDlgItemText(ProxyServerDialog::IDC_ADDRESS, "proxy.example");
    SendMessageA(dialog.m_hWnd, WM_ACTIVATE, 0 /* WA_INACTIVE */, 0);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(Stored().first, "");
}
