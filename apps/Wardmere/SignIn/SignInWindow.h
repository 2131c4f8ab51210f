#pragma once
// The application's hidden sign-in window: made after start-up and anew after each sign-out
// or audio/video wizard (WardmereApp::CreateSignInWindow, WardmereApp::ResetSignIn), and the
// main browser's navigations of the sign-in story. UI thread.

#include <memory>
#include <string>

#include "cef/CefBrowser.h"

#include "apps/Wardmere/SignIn/SignInHandler.h"

class CWnd;
class FMS2UserAuthentication;
class IdpOauthManager;

namespace SignInWindow {

// Replaces the window in slot (the earlier one is destroyed first) by a new hidden one under
// mainFrame. False (reported) when it cannot be created; slot is then empty.
bool Create(std::unique_ptr<SignInHandler>& slot, FMS2UserAuthentication* auth,
            std::string userName, std::shared_ptr<IdpOauthManager> idp, CWnd* mainFrame,
            const SignInHandler::Services& services);

// After a sign-out: keeps the user's logout time in the user's INI section, clears the sign-in
// state and reads the login cache again, then makes a fresh window with no user name.
void Reset(std::unique_ptr<SignInHandler>& slot, FMS2UserAuthentication* auth,
           int autoLogoutMinutes, std::shared_ptr<IdpOauthManager> idp, CWnd* mainFrame,
           const SignInHandler::Services& services);

// Loads url in the main browser's frame unless the frame already shows exactly that URL.
// False when nothing was loaded.
bool NavigateMainBrowser(CefRefPtr<CefFrame> mainFrame, const std::string& url);

}  // namespace SignInWindow
