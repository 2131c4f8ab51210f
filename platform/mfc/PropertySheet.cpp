/*
 * Shows one page window at a time inside a sheet window and hands OK, Cancel and Apply on to the
 * pages. DoModal and Create both go through MakeWindow, which builds the sheet and its buttons and
 * then opens the start page with SetActivePage, the same call that later switches pages. Sheet and
 * page point at each other without ownership, so each destructor cuts the link held by the other
 * side. EndDialog closes either kind of sheet.
 */
#include "mfc/PropertySheet.h"

#include <algorithm>

#include "Anvelle/Logger.h"
#include "mfc/ModalLoop.h"
#include "mfc/WinApp.h"
#include "mfc/WndClass.h"

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId)
    : CDialog(templateId), m_captionId(captionId) {}

// FALSE, from a field that failed validation, keeps this page active and stops the page change, OK
// or Apply that asked.
BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply() {
    OnOK();
    m_modified = false;
    return TRUE;
}

void CPropertyPage::SetModified(BOOL changed) {
    m_modified = changed != FALSE;
    if (m_sheet && m_sheet->m_hWnd)
        ::EnableWindow(::GetDlgItem(m_sheet->m_hWnd, ID_APPLY_NOW), m_modified ? TRUE : FALSE);
}

namespace {
const char* const kSheetClass = "AfxPropertySheet";
constexpr int kSheetWidth = 400;
constexpr int kSheetHeight = 320;
constexpr int kButtonRow = 280;
}  // namespace

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_COMMAND(IDOK, &CPropertySheet::OnOKButton)
ON_COMMAND(IDCANCEL, &CPropertySheet::OnCancelButton)
ON_COMMAND(ID_APPLY_NOW, &CPropertySheet::OnApplyButton)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : m_caption(caption), m_pParentWnd(parent), m_startPage(selectPage) {}

// The erase-remove pair drops every entry for this page, even if it was added twice.
CPropertyPage::~CPropertyPage() {
    if (!m_sheet) return;
    auto& pages = m_sheet->m_pages;
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

// Pages may outlive the sheet; with the link cleared, their destructors do not reach into a freed
// m_pages.
CPropertySheet::~CPropertySheet() {
    for (auto* page : m_pages) page->m_sheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page) return;
    page->m_sheet = this;
    m_pages.push_back(page);
}

// The range check also covers m_active being -1, so GetActivePage gives null while no page is
// active.
CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(m_active);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[static_cast<size_t>(i)] == page) return SetActivePage(i);
    return FALSE;
}

// The current page is asked before anything changes, so a refusal leaves it visible and active.
// The sheet must already have a window, since it becomes the parent of the page's window.
BOOL CPropertySheet::SetActivePage(int index) {
    CPropertyPage* next = GetPage(index);
    if (!next || !m_hWnd) return FALSE;
    if (CPropertyPage* current = GetActivePage()) {
        if (current == next) return TRUE;
        if (!current->OnKillActive()) return FALSE;
        current->ShowWindow(SW_HIDE);
    }
    // A page's window is made on its first visit and only hidden afterwards, so its controls keep
    // their contents between visits.
    if (!next->m_hWnd) {
        if (!next->CreateFromTemplate(next->m_nIDTemplate, m_hWnd, WS_CHILD,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE)) {
            QX_LOG("Property page %u could not be made.", next->m_nIDTemplate);
            return FALSE;
        }
    }
    // Set before OnSetActive, so a page's override already finds itself as the active page.
    m_active = index;
    next->ShowWindow(SW_SHOW);
    next->OnSetActive();
    return TRUE;
}

BOOL CPropertySheet::MakeWindow(HWND parent, DWORD style) {
    RegisterAfxWindowClass(kSheetClass);
    if (m_pages.empty()) {
        QX_LOG("A property sheet needs at least one page.");
        return FALSE;
    }
    // Created hidden whatever the style says; the sheet is shown only once its buttons and start
    // page exist.
    if (!CreateEx(0, kSheetClass, m_caption, style & ~WS_VISIBLE, 0, 0, kSheetWidth, kSheetHeight,
                  parent, nullptr))
        return FALSE;
    // Buttons are 80 wide with gaps of 10: 130 to 210, 220 to 300, 310 to 390, inside the width of
    // 400.
    const struct {
        int id;
        const char* text;
        int x;
    } buttons[] = {{IDOK, "OK", 130},
                   {IDCANCEL, "Cancel", 220},
                   {static_cast<int>(ID_APPLY_NOW), "&Apply", 310}};
    for (auto& b : buttons) {
        if (b.id == static_cast<int>(ID_APPLY_NOW) && (m_psh.dwFlags & PSH_NOAPPLYNOW)) continue;
        CreateWindowExA(0, "Button", b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, b.x, kButtonRow,
                        80, 24, m_hWnd, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(b.id)),
                        nullptr, nullptr);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), FALSE);
    // A start index past the end falls back to page 0: with 3 pages, 5 becomes 0.
    if (!SetActivePage(static_cast<int>(m_startPage < m_pages.size() ? m_startPage : 0))) {
        DestroyWindow();
        return FALSE;
    }
    if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style) {
    return MakeWindow(parent ? parent->m_hWnd : nullptr, style);
}

INT_PTR CPropertySheet::DoModal() {
    mfc_detail::ModalOwner owner(m_pParentWnd);
    m_modalResult = -1;
    // Set before MakeWindow, so an EndDialog called while the start page is set up lowers this
    // flag instead of destroying the window.
    m_modalRunning = true;
    if (!MakeWindow(owner.Handle(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE)) {
        m_modalRunning = false;
        return -1;
    }
    mfc_detail::RunModalLoop(m_modalRunning, m_hWnd, m_modalResult);
    m_modalRunning = false;
    owner.Restore();
    if (m_hWnd) DestroyWindow();
    // Without this reset, a second DoModal could take the start page for the one already active
    // and return before making its window.
    m_active = -1;
    return m_modalResult;
}

// For a modal sheet only the result and flag change here; DoModal destroys the window after its
// loop ends.
void CPropertySheet::EndDialog(int result) {
    m_modalResult = result;
    if (m_modalRunning) {
        m_modalRunning = false;
    } else if (m_hWnd) {
        DestroyWindow();
        m_active = -1;
    }
}

// Only the active page is asked, because the others had to pass OnKillActive when they were left.
void CPropertySheet::OnOKButton() {
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return;
    for (auto* page : m_pages)
        if (page->m_hWnd) page->OnOK();
    EndDialog(IDOK);
}

// OnKillActive is not asked, so invalid input cannot block Cancel.
void CPropertySheet::OnCancelButton() {
    for (auto* page : m_pages)
        if (page->m_hWnd) page->OnCancel();
    EndDialog(IDCANCEL);
}

void CPropertySheet::OnApplyButton() {
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return;
    for (auto* page : m_pages)
        if (page->m_hWnd && page->IsModified()) page->OnApply();
    ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), FALSE);
}
