/*
 * Replaces the sign-in handler held in the caller's slot and steers the main browser's frame.
 * Reset does the sign-out work on the authentication object and then goes through Create, so both
 * leave either a handler with a working window or an empty slot.
 */
#include "apps/Wardmere/SignIn/SignInWindow.h"

#include "apps/Wardmere/SignIn/AutoLogoutSetting.h"

#include "Anvelle/Verify.h"
#include "Brisolt/IniUtils.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/IdpOauthManager.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace SignInWindow {

bool Create(std::unique_ptr<SignInHandler>& slot, FMS2UserAuthentication* auth,
            std::string userName, std::shared_ptr<IdpOauthManager> idp, CWnd* mainFrame,
            const SignInHandler::Services& services) {
    // Emptied before the new handler is built, so the slot's old and new windows never exist side
    // by side.
    slot.reset();
    auto handler =
        std::make_unique<SignInHandler>(auth, std::move(userName), std::move(idp), services);
    if (!handler->CreateHidden(mainFrame)) {
        QxhVerifyFail(
            "m_signInHandler->Create(AfxRegisterWndClass(0), \"FMS2 Login Window\", WS_CHILD, rect, "
            "m_pMainWnd, IDD_FMS2_LOGIN_DIALOG)",
            __FILE__, __LINE__, nullptr);
        return false;
    }
    // Only a handler whose window exists gets here; after a failure the local pointer destroys it
    // on return.
    slot = std::move(handler);
    return true;
}

void Reset(std::unique_ptr<SignInHandler>& slot, FMS2UserAuthentication* auth,
           int autoLogoutMinutes, std::shared_ptr<IdpOauthManager> idp, CWnd* mainFrame,
           const SignInHandler::Services& services) {
    if (auth) {
        const std::string user = auth->GetUserName();  // before the sign-in state is cleared
        // The user name becomes an INI section: only a name that passes CheckUserName.
        SaveAutoLogoutMinutes(user, static_cast<unsigned int>(autoLogoutMinutes));
        auth->Logout();
        auth->LoadCache();
        auth->QueryAuthType();
    }
    // Runs even when auth is null. Reset returns nothing, so a failure shows only as an empty
    // slot.
    Create(slot, auth, "", std::move(idp), mainFrame, services);
}

bool NavigateMainBrowser(CefRefPtr<CefFrame> mainFrame, const std::string& url) {
    if (!mainFrame || mainFrame->GetURL().ToString() == url) return false;
    mainFrame->LoadURL(url);
    return true;
}

}  // namespace SignInWindow
