/*
 * Declares thin typed classes over CWnd, one for each kind of control. They add no data members,
 * so whatever they report is read from the attached window. In a typical use the object first gets
 * its window and is then filled and queried by zero-based index.
 */
#pragma once
// Control classes over the built-in controls (win32/Controls.h). Bind them to a dialog's
// controls with DDX_Control, or make them with Create.

#include "mfc/Wnd.h"

class CButton : public CWnd {
public:
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
};

class CStatic : public CWnd {
public:
    // The default id suits labels that nobody looks up; pass a distinct one if the dialog must
    // find the control.
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xffff);
};

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
};

// The int results come straight from the messages, so a negative value means failure or no
// selection.
class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    // Overwrites text, with an empty string when the index is bad.
    void GetLBText(int index, CString& text) const;
    int FindStringExact(int startAfter, LPCTSTR text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
};

class CListBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    void GetText(int index, CString& text) const;
};

class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Sets both ends; redraw applies once, after the second.
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void SetRangeMin(int minimum, BOOL redraw = FALSE);
    void SetRangeMax(int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int position);
    int GetPos() const;
    void SetTicFreq(int frequency);
    UINT GetNumTics() const;
};

// A report-style list view: columns and rows of texts.
class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Returns the position used, or -1. The format, width and subItem arguments have no effect.
    int InsertColumn(int column, LPCTSTR heading, int format = 0, int width = -1, int subItem = -1);
    int GetColumnCount() const;
    // -1 on failure (not a list view); rows after `item` move down.
    int InsertItem(int item, LPCTSTR text);
    // Cell 0 is the text given to InsertItem; higher cells are created when first set.
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    CString GetItemText(int item, int subItem) const;
    int GetItemCount() const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
};
