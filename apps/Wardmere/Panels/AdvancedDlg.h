#pragma once
// Base of the advanced-controls tabs that are native dialogs: made from their template as
// hidden children (the page draws the visible control); OK and Cancel do nothing.

#include "mfc/Dialog.h"

class AdvancedDlg : public CDialog {
public:
    AdvancedDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
