#pragma once
// The hidden sign-in window: made at the end of start-up with the user name of the command
// line (empty when none, or when the name was refused); the sign-in flow runs through it.
// It never shows. UI thread only. Lifetime: from DoLoginAndFinishInitialization until
// ExitInstance deletes it.

#include <string>

#include "mfc/Wnd.h"

class SignInHandler : public CWnd {
public:
    explicit SignInHandler(std::string initialUserName);
    ~SignInHandler() override;

    // Makes the hidden window; false when it cannot be made.
    bool CreateHidden();
    const std::string& GetInitialUserName() const { return m_initialUserName; }

    static constexpr const char* kWindowClass = "WardmereSignInHandler";

private:
    std::string m_initialUserName;
};
