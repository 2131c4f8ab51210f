/*
 * Turns method calls into window messages on m_hWnd, so a control's state lives in its window and
 * not in the C++ object. The Create methods go through MakeControl, which differs between them
 * only in the window class name and the caption. The list view takes another path: it edits the
 * column and row vectors that win32::ListViewColumns and win32::ListViewRows hand out for the
 * window, and a null pointer from those means failure. An object needs a window before its other
 * methods have anything to act on.
 */
#include "mfc/AfxControls.h"

#include <algorithm>

#include "win32/Controls.h"

namespace {
// Adds WS_CHILD itself, so callers pass just the other style bits, and returns what CreateEx
// reports.
BOOL MakeControl(CWnd& control, const char* cls, LPCTSTR text, DWORD style, const RECT& rect,
                 CWnd* parent, UINT id) {
    return control.CreateEx(0, cls, text, style | WS_CHILD, rect, parent, id);
}

// Asks for the length first and then for the text, with the message pair of either a combo box or
// a list box. A negative length, the Win32 answer for a bad index, gives an empty string.
CString ItemText(HWND hwnd, UINT lengthMessage, UINT textMessage, int index) {
    const LRESULT length = ::SendMessageA(hwnd, lengthMessage, static_cast<WPARAM>(index), 0);
    if (length < 0) return CString();
    // One byte more than the length, because the text message also writes a terminating zero. For
    // "abc" the length is 3 and the buffer 4.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::SendMessageA(hwnd, textMessage, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.data()));
    // Drops the terminator again; the conversion from std::string would otherwise count it as part
    // of the text.
    text.resize(static_cast<size_t>(length));
    return CString(text);
}
}  // namespace

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return MakeControl(*this, "Button", caption, style, rect, parent, id);
}
int CButton::GetCheck() const {
    return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0));
}
void CButton::SetCheck(int check) {
    ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}
UINT CButton::GetState() const {
    return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0));
}
// Changes the pushed look, not the check mark that SetCheck handles.
void CButton::SetState(BOOL highlight) {
    ::SendMessageA(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(highlight), 0);
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return MakeControl(*this, "Static", text, style, rect, parent, id);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return MakeControl(*this, "Edit", "", style, rect, parent, id);
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return MakeControl(*this, "ComboBox", "", style, rect, parent, id);
}
// Passes on the answer of the message: by the Win32 contract the new item's index, or a negative
// error code.
int CComboBox::AddString(LPCTSTR text) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(UINT index) {
    return static_cast<int>(SendMessage(CB_DELETESTRING, index, 0));
}
void CComboBox::ResetContent() {
    SendMessage(CB_RESETCONTENT, 0, 0);
}
int CComboBox::GetCount() const {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0));
}
int CComboBox::GetCurSel() const {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0));
}
// An index of -1 clears the selection. The cast widens it to all one bits, which is how the
// message spells "none".
int CComboBox::SetCurSel(int index) {
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}
void CComboBox::GetLBText(int index, CString& text) const {
    text = ItemText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}
// The search begins at the item after startAfter, so -1 starts it at the first item.
int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
    return static_cast<int>(::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT,
                                           static_cast<WPARAM>(startAfter),
                                           reinterpret_cast<LPARAM>(text)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(
        SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
// Failure comes back as CB_ERR converted to DWORD_PTR, which looks the same as stored data with
// all bits set.
DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(
        ::SendMessageA(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return MakeControl(*this, "ListBox", "", style, rect, parent, id);
}
int CListBox::AddString(LPCTSTR text) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CListBox::DeleteString(UINT index) {
    return static_cast<int>(SendMessage(LB_DELETESTRING, index, 0));
}
void CListBox::ResetContent() {
    SendMessage(LB_RESETCONTENT, 0, 0);
}
int CListBox::GetCount() const {
    return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0));
}
int CListBox::GetCurSel() const {
    return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0));
}
int CListBox::SetCurSel(int index) {
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}
// Replaces text in either case; a bad index leaves it empty.
void CListBox::GetText(int index, CString& text) const {
    text = ItemText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, index);
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return MakeControl(*this, "msctls_trackbar32", "", style, rect, parent, id);
}
// The minimum is sent without a redraw, so at most one is requested, after both ends are in place.
void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) {
    SetRangeMin(minimum, FALSE);
    SetRangeMax(maximum, redraw);
}
// The trackbar message takes the redraw flag in wParam and the limit in lParam.
void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) {
    SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), minimum);
}
void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) {
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
}
int CSliderCtrl::GetRangeMin() const {
    return static_cast<int>(::SendMessageA(m_hWnd, TBM_GETRANGEMIN, 0, 0));
}
int CSliderCtrl::GetRangeMax() const {
    return static_cast<int>(::SendMessageA(m_hWnd, TBM_GETRANGEMAX, 0, 0));
}
void CSliderCtrl::SetPos(int position) {
    SendMessage(TBM_SETPOS, TRUE, position);
}
int CSliderCtrl::GetPos() const {
    return static_cast<int>(::SendMessageA(m_hWnd, TBM_GETPOS, 0, 0));
}
void CSliderCtrl::SetTicFreq(int frequency) {
    SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
}
UINT CSliderCtrl::GetNumTics() const {
    return static_cast<UINT>(::SendMessageA(m_hWnd, TBM_GETNUMTICS, 0, 0));
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return MakeControl(*this, "SysListView32", "", style, rect, parent, id);
}

// A position past the end is pulled back to an append: with 2 columns, asking for 10 inserts at 2
// and returns 2. A negative position fails with -1. The three unnamed arguments are ignored.
int CListCtrl::InsertColumn(int column, LPCTSTR heading, int, int, int) {
    auto* columns = win32::ListViewColumns(m_hWnd);
    if (!columns || column < 0) return -1;
    column = std::min(column, static_cast<int>(columns->size()));
    columns->insert(columns->begin() + column, heading ? heading : "");
    return column;
}

int CListCtrl::GetColumnCount() const {
    auto* columns = win32::ListViewColumns(m_hWnd);
    return columns ? static_cast<int>(columns->size()) : 0;
}

// The new row holds a single cell; SetItemText adds further ones. Use the returned index
// afterwards, since a position past the end is reduced to the row count.
int CListCtrl::InsertItem(int item, LPCTSTR text) {
    auto* rows = win32::ListViewRows(m_hWnd);
    if (!rows || item < 0) return -1;
    item = std::min(item, static_cast<int>(rows->size()));
    rows->insert(rows->begin() + item, std::vector<std::string>{text ? text : ""});
    return item;
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
    auto* rows = win32::ListViewRows(m_hWnd);
    if (!rows || item < 0 || item >= static_cast<int>(rows->size()) || subItem < 0) return FALSE;
    auto& row = (*rows)[static_cast<size_t>(item)];
    // Rows grow on demand and are not checked against the columns. Setting cell 3 of a one-cell
    // row resizes it to 4, leaving cells 1 and 2 empty.
    if (static_cast<size_t>(subItem) >= row.size()) row.resize(static_cast<size_t>(subItem) + 1);
    row[static_cast<size_t>(subItem)] = text ? text : "";
    return TRUE;
}

// Reading does not grow the row, so a cell that was not set and an index out of range both read as
// empty.
CString CListCtrl::GetItemText(int item, int subItem) const {
    auto* rows = win32::ListViewRows(m_hWnd);
    if (!rows || item < 0 || item >= static_cast<int>(rows->size()) || subItem < 0)
        return CString();
    const auto& row = (*rows)[static_cast<size_t>(item)];
    return static_cast<size_t>(subItem) < row.size() ? CString(row[static_cast<size_t>(subItem)])
                                                     : CString();
}

int CListCtrl::GetItemCount() const {
    auto* rows = win32::ListViewRows(m_hWnd);
    return rows ? static_cast<int>(rows->size()) : 0;
}

// Later rows move up by one, so a loop that deletes several should run from the highest index
// down.
BOOL CListCtrl::DeleteItem(int item) {
    auto* rows = win32::ListViewRows(m_hWnd);
    if (!rows || item < 0 || item >= static_cast<int>(rows->size())) return FALSE;
    rows->erase(rows->begin() + item);
    return TRUE;
}

// Leaves the columns in place. An already empty list still gives TRUE.
BOOL CListCtrl::DeleteAllItems() {
    auto* rows = win32::ListViewRows(m_hWnd);
    if (!rows) return FALSE;
    rows->clear();
    return TRUE;
}
