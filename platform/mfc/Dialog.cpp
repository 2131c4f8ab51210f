/*
 * Builds dialogs from templates registered by id and moves data between their controls and
 * variables. CreateFromTemplate makes the window, then the controls, then sends WM_INITDIALOG,
 * which leads through OnInitDialog to UpdateData(FALSE) and fills the controls. OnOK goes the
 * other way with UpdateData(TRUE) and ends the dialog if that succeeds. The DDX and DDV functions
 * take their direction from m_bSaveAndValidate and leave by exception on failure. DoModal and
 * EndDialog communicate through m_modalRunning and m_modalResult.
 */
#include "mfc/Dialog.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>

#include "Anvelle/Logger.h"
#include "mfc/ModalLoop.h"
#include "mfc/WinApp.h"
#include "mfc/WndClass.h"

namespace {
std::mutex g_templatesMutex;
std::map<UINT, DialogTemplate>& Templates() {
    // Created on first use and not destroyed, so templates can be registered during static
    // initialization and their pointers remain valid through shutdown.
    static auto* templates = new std::map<UINT, DialogTemplate>;
    return *templates;
}
}  // namespace

// Registering an id again replaces the earlier template.
void AfxRegisterDialogTemplate(UINT id, DialogTemplate dialogTemplate) {
    std::lock_guard lock(g_templatesMutex);
    Templates()[id] = std::move(dialogTemplate);
}

// Gives null for an unknown id. The lock covers the lookup, not later use of the pointer.
const DialogTemplate* AfxFindDialogTemplate(UINT id) {
    std::lock_guard lock(g_templatesMutex);
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;  // map nodes stay put
}

// ---- Data exchange ----
HWND CDataExchange::PrepareCtrl(int id) {
    // Recorded before the lookup, so it names the control concerned even when that fails.
    m_idLastControl = id;
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    if (!control) {
        QX_LOG("Dialog has no control %d.", id);
        // Throws, so callers of PrepareCtrl get a non-null handle whenever it returns.
        Fail();
    }
    return control;
}

// Ends the exchange at once; variables transferred earlier keep their new values.
void CDataExchange::Fail() {
    throw AfxDataExchangeFailure{};
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Binding happens once, in whichever direction runs first; later exchanges find the window
    // attached and return.
    if (control.m_hWnd) return;
    HWND hwnd = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(hwnd)) {
        QX_LOG("Control %d is bound to another object.", id);
        dx->Fail();
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        CWnd::FromHandle(control)->GetWindowText(value);
    } else {
        ::SetWindowTextA(control, value);
    }
}

namespace {
template <typename T>
void TextNumber(CDataExchange* dx, int id, T& value, bool isSigned) {
    HWND control = dx->PrepareCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        ::SetWindowTextA(control, std::to_string(value).c_str());
        return;
    }
    CString text;
    CWnd::FromHandle(control)->GetWindowText(text);
    text.Trim();
    const char* begin = text.GetString();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long long parsed = std::strtoll(begin, &end, 10);
    // The whole text must be used up, so "12x" fails at the x. The limits are compared as long
    // long, which holds both int and UINT: 4294967296 parses but exceeds the UINT maximum. The
    // test for a leading minus also refuses "-0" for unsigned values.
    const bool bad = text.IsEmpty() || *end != '\0' || errno == ERANGE ||
                     (!isSigned && (parsed < 0 || text[0] == '-')) ||
                     parsed < static_cast<long long>(std::numeric_limits<T>::min()) ||
                     parsed > static_cast<long long>(std::numeric_limits<T>::max());
    if (bad) {
        AfxMessageBox(isSigned ? "Please enter an integer." : "Please enter a positive integer.",
                      MB_ICONEXCLAMATION);
        // Throws before the assignment below, so value keeps its old content after bad input.
        dx->Fail();
    }
    value = static_cast<T>(parsed);
}
}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) {
    TextNumber(dx, id, value, true);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    TextNumber(dx, id, value, false);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// An index of -1 stands for no selection in both directions.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        const LRESULT sel = ::SendMessageA(control, CB_GETCURSEL, 0, 0);
        // Without a selected item, the control's own text is taken, such as something typed into
        // the edit part.
        if (sel < 0) {
            CWnd::FromHandle(control)->GetWindowText(value);
            return;
        }
        std::string text(static_cast<size_t>(::SendMessageA(control, CB_GETLBTEXTLEN,
                                                            static_cast<WPARAM>(sel), 0)) +
                             1,
                         '\0');
        ::SendMessageA(control, CB_GETLBTEXT, static_cast<WPARAM>(sel),
                       reinterpret_cast<LPARAM>(text.data()));
        text.resize(text.size() - 1);
        value = CString(text);
    } else {
        // Searches from the first item. If value is not in the list, the negative result passed on
        // to CB_SETCURSEL clears the selection.
        const LRESULT found = ::SendMessageA(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(value.GetString()));
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    }
}

// Checks the variable, not the control, so it belongs after the DDX_Text call for the same value.
// The limit is in bytes, and exactly count of them passes.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count) {
    if (dx->m_bSaveAndValidate && value.GetLength() > count) {
        CString text;
        text.Format("Enter no more than %d characters.", count);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        dx->Fail();
    }
}

// ---- CDialog ----
namespace {
const char* const kDialogClass = "AfxDialog";
}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

BOOL CDialog::CreateFromTemplate(UINT templateId, HWND parent, DWORD extraStyle,
                                 DWORD removeStyle) {
    const DialogTemplate* tpl = AfxFindDialogTemplate(templateId);
    if (!tpl) {
        QX_LOG("No dialog template %u.", templateId);
        return FALSE;
    }
    RegisterAfxWindowClass(kDialogClass);
    // Creating windows runs message handlers, and one that registered this id again would
    // overwrite the template while it is in use.
    const DialogTemplate copy = *tpl;
    // Bits are removed before others are added, so a bit named in both arguments ends up set.
    const DWORD style = (copy.style & ~removeStyle) | extraStyle;
    // Shown after WM_INITDIALOG, as Windows does with WS_VISIBLE dialogs.
    if (!CreateEx(copy.exStyle, kDialogClass, copy.caption.c_str(), style & ~WS_VISIBLE,
                  copy.rect.left, copy.rect.top, copy.rect.right - copy.rect.left,
                  copy.rect.bottom - copy.rect.top, parent, nullptr))
        return FALSE;
    // The controls must exist before WM_INITDIALOG, since the data exchange looks them up by id.
    // For a child window the menu argument of CreateWindowExA carries that id.
    for (const auto& item : copy.items) {
        HWND control = CreateWindowExA(
            0, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, item.rect.left,
            item.rect.top, item.rect.right - item.rect.left, item.rect.bottom - item.rect.top,
            m_hWnd, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(item.id)), nullptr, nullptr);
        if (!control) {
            QX_LOG("Dialog %u: cannot make control %d of class %s.", templateId, item.id,
                   item.className.c_str());
            // Takes down the half-built dialog together with the controls already made.
            DestroyWindow();
            return FALSE;
        }
    }
    // Runs the handler before returning. It may destroy the window, which is why m_hWnd is tested
    // again below.
    SendMessage(WM_INITDIALOG, 0, 0);
    if (m_hWnd && (style & WS_VISIBLE)) ShowWindow(SW_SHOW);
    return m_hWnd != nullptr;
}

// Adapts the message to OnInitDialog. CreateFromTemplate does not use the returned value.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

// An override should call this, or the controls are not filled from the variables.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// Returns as soon as the dialog is built, without a modal loop. The window is shown if the
// template has WS_VISIBLE.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    return CreateFromTemplate(templateId, parent ? parent->m_hWnd : nullptr, 0, 0);
}

INT_PTR CDialog::DoModal() {
    mfc_detail::ModalOwner owner(m_pParentWnd);
    m_modalResult = -1;
    // Set before creation, so that EndDialog called from OnInitDialog takes its modal branch.
    m_modalRunning = true;
    // Forces a visible, non-child window whatever the template says. Failure returns -1, which
    // differs from IDOK and IDCANCEL.
    if (!CreateFromTemplate(m_nIDTemplate, owner.Handle(), WS_VISIBLE, WS_CHILD)) {
        m_modalRunning = false;
        return -1;
    }
    mfc_detail::RunModalLoop(m_modalRunning, m_hWnd, m_modalResult);
    m_modalRunning = false;
    // Comes before the dialog goes away, because in Win32 an owner that is still disabled at that
    // moment cannot take the activation.
    owner.Restore();
    // A handler may already have destroyed the window during the loop.
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    return m_modalResult;
}

void CDialog::OnOK() {
    // If the exchange fails, the dialog stays open for correction.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

// Skips the data exchange, so the variables keep their values.
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// For a modal dialog this stores the result and stops the loop, and DoModal then destroys the
// window. A modeless one is just hidden, so its owner must destroy it.
void CDialog::EndDialog(int result) {
    m_modalResult = result;
    if (m_modalRunning) {
        m_modalRunning = false;  // the modal loop sees it when this dispatch returns
    } else if (m_hWnd) {
        ShowWindow(SW_HIDE);
    }
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The dialog manager turns a close request into Cancel.
    if (message == WM_CLOSE && !m_pfnSuper) {
        // Sent as a command rather than calling OnCancel, so a derived class's own IDCANCEL
        // handler runs as it would for the button.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
