#pragma once
// Built-in control classes, headless: their state is data that code and tests read through
// the usual messages.
//   "Button": BM_GETCHECK/BM_SETCHECK/BM_GETSTATE/BM_SETSTATE; BM_CLICK on an enabled button
//             toggles an auto check box / selects an auto radio button, then sends
//             WM_COMMAND (id, BN_CLICKED) to the parent. A disabled button ignores BM_CLICK.
//   "Edit", "Static": the window text; WM_SETTEXT on an edit sends EN_CHANGE to the parent.
//   "ComboBox", "ListBox": CB_/LB_ ADDSTRING, DELETESTRING, RESETCONTENT, GETCOUNT,
//             GETCURSEL, SETCURSEL, GETLBTEXT(LEN)/GETTEXT(LEN), FINDSTRINGEXACT, ITEMDATA.
//             win32::SelectListItem selects like a user does and notifies the parent.
//   "msctls_trackbar32": TBM_SETRANGEMIN/MAX, TBM_SETPOS (clamped), TBM_GETPOS.
//   "SysListView32": rows of texts through win32::ListViewRows (used by CListCtrl).

#include <string>
#include <vector>

#include "win32/Types.h"

namespace win32 {

void RegisterBuiltInControlClasses();  // done on first CreateWindowExA

// Simulates a user picking `index` in a combo or list box: sets it and notifies the parent
// (CBN_SELCHANGE / LBN_SELCHANGE). False for a bad index or window.
bool SelectListItem(HWND control, int index);

// The rows of a list view control (column texts per row); null for other windows.
std::vector<std::vector<std::string>>* ListViewRows(HWND control);
std::vector<std::string>* ListViewColumns(HWND control);

}  // namespace win32
