/*
 * Shows a modal sign-in prompt and moves what was typed from its edit boxes into the dialog's
 * members. The template is registered on first construction, OnInitDialog publishes the window
 * handle, and OnOK or OnCancel withdraws it before the dialog ends. Password copies are
 * overwritten before their memory is released, here and again in the destructor.
 */
#include "apps/Wardmere/WebHost/CAuthCredentialsDialog.h"

#include <atomic>
#include <mutex>

#include "win32/Controls.h"
#include "win32/WindowLayout.h"

namespace {
// Win32 edit styles: the first masks the typed characters, the second lets text run on past the
// width of the box.
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

// Wipes a string's bytes in a way the compiler keeps.
void Wipe(std::string& text) {
    // The bytes must be zeroed before clear, which sets the size to 0 and would leave the loop
    // nothing to do. Writing through a volatile pointer keeps the stores from being optimised
    // away.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
    text.shrink_to_fit();
}

// Reads an edit box's text; the buffer is wiped after the copy (it may hold the password).
std::string ReadItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return {};
    // One more than the text length, for the terminating null that GetWindowTextA writes; the
    // returned length excludes it. A missing control or a failed read gives an empty string.
    std::string buffer(static_cast<size_t>(GetWindowTextLengthA(item)) + 1, '\0');
    const int length = GetWindowTextA(item, buffer.data(), static_cast<int>(buffer.size()));
    std::string text(buffer.data(), length > 0 ? static_cast<size_t>(length) : 0);
    Wipe(buffer);
    return text;
}
}  // namespace

void RegisterAuthCredentialsDialogTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        DialogTemplate t;
        t.caption = "Sign In";
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        t.rect = RECT{0, 0, 203, 85};
        // Rectangles are written as left, top, left plus width, top plus height: the user name box
        // spans 62 to 185 across and 12 to 26 down. The labels share id -1 because no code looks
        // them up.
        t.items = {
            {static_cast<int>(-1), "Static", "Username:", WS_VISIBLE,
             RECT{21, 14, 21 + 37, 14 + 8}},
            {CAuthCredentialsDialog::IDC_USERNAME, "Edit", "",
             WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{62, 12, 62 + 123, 12 + 14}},
            {static_cast<int>(-1), "Static", "Password:", WS_VISIBLE,
             RECT{21, 34, 21 + 35, 34 + 8}},
            {CAuthCredentialsDialog::IDC_PASSWORD, "Edit", "",
             WS_VISIBLE | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL,
             RECT{62, 31, 62 + 123, 31 + 14}},
            {IDOK, "Button", "Sign In", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
             RECT{79, 57, 79 + 50, 57 + 14}},
            {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
             RECT{135, 57, 135 + 50, 57 + 14}},
        };
        AfxRegisterDialogTemplate(CAuthCredentialsDialog::IDD, t);
    });
}

CAuthCredentialsDialog::CAuthCredentialsDialog(UINT templateId, CWnd* parent)
    : QXHDialog(templateId, parent) {
    RegisterAuthCredentialsDialogTemplate();
}

CAuthCredentialsDialog::~CAuthCredentialsDialog() {
    ClearPassword();
}

namespace {
// Atomic so that the handle can be read from a thread other than the dialog's. The window may
// close right after the read.
std::atomic<HWND> g_openDialog{nullptr};
}

HWND CAuthCredentialsDialog::OpenDialogWindow() {
    return g_openDialog.load();
}

BOOL CAuthCredentialsDialog::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    ClearUserName();
    g_openDialog = m_hWnd;
    return result;
}

void CAuthCredentialsDialog::OnOK() {
    m_userName = ReadItemText(m_hWnd, IDC_USERNAME);
    // The old password is wiped first, because assigning over it could release its buffer with the
    // bytes still in it.
    ClearPassword();
    m_password = ReadItemText(m_hWnd, IDC_PASSWORD);
    // The edit box keeps no copy once the dialog has read it.
    if (HWND item = ::GetDlgItem(m_hWnd, IDC_PASSWORD)) SetWindowTextA(item, "");
    g_openDialog = nullptr;
    CDialog::OnOK();
}

void CAuthCredentialsDialog::OnCancel() {
    ClearUserName();
    g_openDialog = nullptr;
    CDialog::OnCancel();
}

void CAuthCredentialsDialog::ClearUserName() {
    m_userName.clear();
}

void CAuthCredentialsDialog::ClearPassword() {
    Wipe(m_password);
}
