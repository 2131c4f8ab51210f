#pragma once
// CPropertyPage and CPropertySheet, headless. The sheet is a dialog window holding the
// buttons OK (IDOK), Cancel (IDCANCEL) and Apply (ID_APPLY_NOW) and one child window per
// page, made when the page is first shown. OK asks the active page's OnKillActive, then runs
// OnOK of every page made; Cancel runs their OnCancel; Apply runs OnApply of modified pages.

#include <vector>

#include "mfc/Dialog.h"

constexpr UINT ID_APPLY_NOW = 0x3021;
// m_psh.dwFlags: the sheet has no Apply button.
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;

struct PROPSHEETHEADER {
    DWORD dwFlags = 0;
};

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)

public:
    // captionId: the string resource of the tab's caption (0: the template's caption).
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    // A page that goes before its sheet leaves it, so the sheet never reaches a freed page.
    ~CPropertyPage() override;
    UINT m_captionId = 0;
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive();  // UpdateData(TRUE)
    virtual BOOL OnApply();       // OnOK(); TRUE
    void OnOK() override {}
    void OnCancel() override {}
    void SetModified(BOOL changed = TRUE);
    bool IsModified() const { return m_modified; }
    CPropertySheet* GetSheet() const { return m_sheet; }

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    bool m_modified = false;
};

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
    friend class CPropertyPage;  // a page leaves the sheet when it goes first

public:
    explicit CPropertySheet(LPCTSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // FALSE when the current page refuses to be left or the index is bad.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    // IDOK or IDCANCEL; -1 when the sheet could not be made.
    virtual INT_PTR DoModal();
    virtual BOOL Create(CWnd* parent = nullptr,
                        DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    void EndDialog(int result);

    CString m_caption;
    PROPSHEETHEADER m_psh;

protected:
    afx_msg void OnOKButton();
    afx_msg void OnCancelButton();
    afx_msg void OnApplyButton();
    BOOL MakeWindow(HWND parent, DWORD style);

    std::vector<CPropertyPage*> m_pages;  // not owned
    CWnd* m_pParentWnd = nullptr;
    int m_active = -1;
    UINT m_startPage = 0;
    bool m_modalRunning = false;
    int m_modalResult = -1;

    DECLARE_MESSAGE_MAP()
};
