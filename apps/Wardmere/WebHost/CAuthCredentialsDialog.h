#pragma once
// The "Sign In" dialog that asks for a user name and password when a web site in one of the
// station's browsers demands HTTP authentication (template 329). Runs modally on the UI
// thread; after IDOK the caller takes both texts and must clear the password
// (ClearPassword) as soon as it has handed it on. Neither text is ever logged.

#include <string>

#include "apps/Wardmere/Core/QXHDialog.h"

class CAuthCredentialsDialog : public QXHDialog {
public:
    static constexpr UINT IDD = 329;
    static constexpr int IDC_USERNAME = 1787;
    static constexpr int IDC_PASSWORD = 1788;

    CAuthCredentialsDialog(UINT templateId, CWnd* parent);
    ~CAuthCredentialsDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Empties the user name; the password stays.
    virtual void ClearUserName();
    // Overwrites the password's bytes, then empties it.
    void ClearPassword();
    // The window of the dialog open now (at most one: it is modal on the UI thread), else null.
    static HWND OpenDialogWindow();

    std::string m_userName;
    std::string m_password;
};

// Registers template 329 (once per process; the dialog's constructor calls it).
void RegisterAuthCredentialsDialogTemplate();
