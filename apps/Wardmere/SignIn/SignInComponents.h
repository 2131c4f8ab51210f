#pragma once
// Where the sign-in objects of the application are found by the code that only reaches them
// through the application (page functions, REST routes). The application registers them as
// it creates them (WardmereApp::CreateSignInWindow, its IdP manager, the main view's
// auto-logout timer) and clears them when they go. Thread-safe to read.

#include <functional>
#include <memory>

class IdpOauthManager;
class SignInHandler;

namespace SignInComponents {
void SetIdpOauthManager(std::shared_ptr<IdpOauthManager> manager);
std::shared_ptr<IdpOauthManager> GetIdpOauthManager();
// The hidden sign-in window (owned by the application); UI thread only.
void SetSignInHandler(SignInHandler* handler);
SignInHandler* GetSignInHandler();
// Stops the main view's automatic-logout timer (timer 12); set with the main view.
void SetStopAutoLogoutTimer(std::function<void()> stop);
void StopAutoLogoutTimer();
}  // namespace SignInComponents
