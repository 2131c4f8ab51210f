#pragma once
// The program's dialog base: MFC's CDialog with nothing added, so every dialog of the
// station has one common parent (the tab dialogs and the small modal dialogs).

#include "mfc/Dialog.h"

class QXHDialog : public CDialog {
public:
    QXHDialog() = default;
    explicit QXHDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    ~QXHDialog() override = default;
};
