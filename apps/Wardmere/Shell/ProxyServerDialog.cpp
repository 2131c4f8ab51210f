/*
 * Lets the user edit the proxy host and port and stores them through HttpUtils. The constructor
 * loads the settings into the members, OnInitDialog copies them into the boxes, and OnOK reads the
 * boxes back, checks them and saves. Port text goes through ParsePortText both while typing and on
 * OK, so the two agree on what counts as a number. OK, Cancel and the loss of activation all end
 * in DestroyAndReturnToFrame, which must therefore tolerate being called again.
 */
#include "apps/Wardmere/Shell/ProxyServerDialog.h"

#include <cctype>
#include <climits>

#include "Anvelle/Logger.h"
#include "Cindral/HttpUtils.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "win32/MessageBox.h"
#include "win32/Window.h"

namespace {

constexpr UINT kInactive = 0;          // WA_INACTIVE
// This style restricts typing only; pasted text can still hold other characters, which is why the
// port is parsed and checked again on OK.
constexpr DWORD kDigitsOnly = 0x2000;  // ES_NUMBER

void RegisterTemplateOnce() {
    // The static's initialiser runs on the first call only, so later dialogs reuse the registered
    // template. It has to run before Create looks up the IDD.
    static const bool registered = [] {
        DialogTemplate t;
        t.caption = "Proxy Server";
        t.style |= WS_VISIBLE;
        t.rect = {0, 0, 260, 120};
        t.items = {
            {-1, "Static", "Address:", WS_VISIBLE, {10, 10, 70, 30}},
            {ProxyServerDialog::IDC_ADDRESS,
             "Edit",
             "",
             WS_VISIBLE | WS_TABSTOP,
             {80, 10, 250, 30}},
            {-1, "Static", "Port:", WS_VISIBLE, {10, 40, 70, 60}},
            {ProxyServerDialog::IDC_PORT,
             "Edit",
             "",
             WS_VISIBLE | WS_TABSTOP | kDigitsOnly,
             {80, 40, 150, 60}},
            {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP, {90, 80, 160, 105}},
            {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP, {170, 80, 250, 105}},
        };
        AfxRegisterDialogTemplate(ProxyServerDialog::IDD, t);
        return true;
    }();
    (void)registered;
}

// Strips spaces and tabs only. For "  host " the first kept index is 2 and the last is 5, giving 4
// characters; a blank text gives an empty one.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(ProxyServerDialog, CDialog)
ON_WM_ACTIVATE()
ON_EN_CHANGE(ProxyServerDialog::IDC_PORT, &ProxyServerDialog::OnPortChanged)
END_MESSAGE_MAP()

ProxyServerDialog::ProxyServerDialog() : CDialog(IDD) {
    RegisterTemplateOnce();
    HttpUtils::GetProxySettings(m_host, m_port, 0, true);
}

// Examples: "80abc" gives 80, " +5" gives 5, while "abc", "-" and a text of blanks give nothing.
std::optional<std::int32_t> ProxyServerDialog::ParsePortText(const std::string& text) {
    if (text.empty()) return 0;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stops before the 64-bit sum can overflow. One above INT_MAX is let through here because
        // -2147483648 is valid; without the minus sign, the range test below rejects it.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

BOOL ProxyServerDialog::OnInitDialog() {
    WM_CHECK_SEQUENCE(m_uiThread);
    CDialog::OnInitDialog();
    CWnd* address = GetDlgItem(IDC_ADDRESS);
    CWnd* port = GetDlgItem(IDC_PORT);
    if (!address || !port) return FALSE;
    // A stored port above the limit is treated as none, and none is shown as an empty box.
    if (m_port > HttpUtils::MAX_PORT) m_port = 0;
    address->SetWindowText(m_host.c_str());
    port->SetWindowText(m_port == 0 ? "" : std::to_string(m_port).c_str());
    return FALSE;
}

void ProxyServerDialog::OnPortChanged() {
    CWnd* port = GetDlgItem(IDC_PORT);
    if (!port) return;
    CString text;
    port->GetWindowText(text);
    const auto value = ParsePortText(static_cast<const char*>(text));
    // The cast turns -1 into 4294967295, so negative numbers are capped as well. Setting the text
    // can raise this notification again; the second pass finds exactly MAX_PORT and stops. Text
    // that is not a number is left for OnOK to refuse.
    if (value && static_cast<std::uint32_t>(*value) > HttpUtils::MAX_PORT)
        port->SetWindowText(std::to_string(HttpUtils::MAX_PORT).c_str());
}

void ProxyServerDialog::OnOK() {
    WM_CHECK_SEQUENCE(m_uiThread);
    QX_LOG("%s", "Updating proxy server settings.");
    CWnd* addressBox = GetDlgItem(IDC_ADDRESS);
    CWnd* portBox = GetDlgItem(IDC_PORT);
    if (!addressBox || !portBox) {
        QX_LOG("%s", "Invalid proxy server dialog control.");
        Tell("Proxy server dialog error.");
        return;
    }
    CString addressText, portText;
    addressBox->GetWindowText(addressText);
    portBox->GetWindowText(portText);
    const std::string host = Trim(static_cast<const char*>(addressText));
    const auto port = ParsePortText(static_cast<const char*>(portText));
    // An empty host with an empty port passes and means no proxy, but a host needs a port other
    // than 0. The members change only after this test.
    if (!port || static_cast<std::uint32_t>(*port) > HttpUtils::MAX_PORT ||
        (!host.empty() && *port == 0)) {
        Tell("Invalid port.");
        return;  // stays open
    }
    m_host = host;
    m_port = static_cast<std::uint32_t>(*port);
    m_changed = true;
    SaveProperty();
    Close(IDOK);
}

void ProxyServerDialog::OnCancel() {
    WM_CHECK_SEQUENCE(m_uiThread);
    Close(IDCANCEL);
}

void ProxyServerDialog::SaveProperty() {
    if (m_changed && !HttpUtils::SetProxySettings(m_host, m_port)) {
        QX_LOG("%s", "Failed to save proxy server settings.");
        Tell("Failed to save proxy server settings.");
    }
}

void ProxyServerDialog::OnActivate(UINT state, CWnd*, BOOL) {
    // Switching to another window discards unsaved edits, since nothing is stored on this path.
    if (state == kInactive) DestroyAndReturnToFrame();
}

void ProxyServerDialog::Close(int result) {
    EndDialog(result);
    DestroyAndReturnToFrame();
}

void ProxyServerDialog::DestroyAndReturnToFrame() {
    // EndDialog may already have led here through OnActivate, so the handle is tested before the
    // window is destroyed.
    if (m_hWnd) DestroyWindow();
    if (g_mainFrameHwnd) {
        ::BringWindowToTop(g_mainFrameHwnd);
        ::SetFocus(g_mainFrameHwnd);
    }
}

void ProxyServerDialog::Tell(const char* text) {
    MessageBoxA(g_mainFrameHwnd, text, "Proxy Server", MB_OK);
}
