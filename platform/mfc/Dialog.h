#pragma once
// CDialog, headless. A dialog is made from a template registered in code under its resource
// id (AfxRegisterDialogTemplate) — the caption, style, rectangle and controls the resource
// file would hold. Controls are real child windows of the built-in classes (win32/Controls.h),
// so their texts, checked, enabled and visible states can be read, and a button "pressed"
// with BM_CLICK reaches the dialog's handler as WM_COMMAND.
//
// DoModal runs a nested message loop on the calling thread until EndDialog; tests act on an
// open modal dialog from a task posted beforehand (win32::PostTask) or from another thread.
// A WM_QUIT during a modal loop ends it (DoModal gives -1) and is passed on to the outer loop.

#include <string>
#include <vector>

#include "mfc/Wnd.h"

struct DialogItemTemplate {
    int id = 0;
    std::string className;  // "Button", "Edit", "Static", "ComboBox", "ListBox", ...
    std::string text;
    DWORD style = WS_VISIBLE;  // WS_CHILD is added
    RECT rect;
};

struct DialogTemplate {
    std::string caption;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = 0;
    RECT rect{0, 0, 300, 200};
    std::vector<DialogItemTemplate> items;
};

void AfxRegisterDialogTemplate(UINT id, DialogTemplate dialogTemplate);
// Null when none is registered.
const DialogTemplate* AfxFindDialogTemplate(UINT id);

// Thrown by CDataExchange::Fail; caught by UpdateData.
struct AfxDataExchangeFailure {};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    HWND PrepareCtrl(int id);
    // Ends the exchange; UpdateData returns FALSE.
    [[noreturn]] void Fail();
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// Saving a non-number tells the user "Please enter an integer." and fails.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
// Saving text longer than `count` tells the user and fails.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // IDOK, IDCANCEL or the EndDialog value; -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    // Modeless.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL OnInitDialog();
    virtual void OnOK();      // UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    void EndDialog(int result);
    bool IsModalRunning() const { return m_modalRunning; }

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    // Makes the window and its controls from the template; sends WM_INITDIALOG.
    BOOL CreateFromTemplate(UINT templateId, HWND parent, DWORD extraStyle, DWORD removeStyle);

    bool m_modalRunning = false;
    int m_modalResult = -1;

    DECLARE_MESSAGE_MAP()
};
