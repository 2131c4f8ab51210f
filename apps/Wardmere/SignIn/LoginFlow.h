#pragma once
// The steps of WM_LOGIN_FLOW as functions the main frame calls from MainFrame::OnLoginFlow,
// and the start of the SIP connection manager for a sign-in (WardmereApp::StartGallwent).
// UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Gallwent/Gallwent.h"
#include "win32/Types.h"

class FMS2UserAuthentication;
class SignInHandler;
struct SipUserSettings;

namespace LoginFlow {

// What the steps need of the main frame and the application; the main frame implements it.
class Host {
public:
    virtual ~Host() = default;
    virtual SignInHandler* GetSignInHandler() = 0;                // may be null
    virtual FMS2UserAuthentication* GetUserAuthentication() = 0;  // may be null
    virtual bool HandlePostLogin() = 0;                           // WardmereApp::HandlePostLogin

    // Sign-out (step 7).
    virtual bool IsClosing() = 0;                            // m_closing
    virtual void SetSignOutInProgress(bool inProgress) = 0;  // m_signOutInProgress
    virtual bool TakeCloseAfterSignOut() = 0;                // m_closeAfterSignOut, cleared
    virtual bool HasMainWindow() = 0;
    virtual bool HasMainBrowserHandler() = 0;
    virtual void EndAudioVideoWizardIfActive() = 0;  // IElsmere::IsWizardActive -> ForcedExit
    virtual void DetachFleetCallbacks() = 0;         // HelmsteadFms2PostDataCallbacks::Detach
    virtual void AttachFleetCallbacks() = 0;  // ... ::Attach(config, Mervalt, Gallwent::Inst())
    virtual void DeleteContactList() = 0;
    virtual void ResetSignIn() = 0;  // WardmereApp::ResetSignIn
    // VIXAPostAuthenticationCommandMgr::OnSignOut: a session start the page asked for before
    // the sign-out must not run for the next user.
    virtual void ClearPendingSessionStart() = 0;
    virtual void StopScreenShare() = 0;  // ShareScreen(false, false, none, false)
    virtual void NavigateToSignedOutPage() = 0;
    virtual bool ClearHttpAuthCredentials() = 0;  // false: a link of the chain is missing
    virtual void DismissSaveMediaPrompt() = 0;
    virtual bool ClearHealthcareApplications(bool& result) = 0;  // false: no manager
    virtual void PostCloseToFrame() = 0;
};

// MainFrame::OnLoginFlow's body: runs the step `code` (3, 4, 5, 7, 8; others do nothing).
// Code 3's lParam is the payload token of an FMS2LoginRequest (MessagePayloads.h), taken and
// freed here; an unknown token does nothing. Returns 0.
LRESULT Handle(Host& host, WPARAM code, LPARAM value);

// WardmereApp::StartGallwent: hands the start-up values to the SIP connection manager and
// starts it with the session callback object and the fleet callbacks. On success stores the
// SIP user settings into sipUserSettings. On failure shows the error message box.
bool StartGallwent(FMS2UserAuthentication* auth,
                   std::shared_ptr<Gallwent::CallbackObject> callbacks,
                   Hobrin::Fms2PostDataCallbacks* fleetCallbacks,
                   std::shared_ptr<SipUserSettings>& sipUserSettings);

// The one place the sign-in's tokens leave for the updater program (request 2). They may go
// only to an updater pipe server whose identity the pipe client verified.
bool HandTokensToUpdater(const std::string& serializedTokens);
// Updater request 3: the station's version text, through the same verified client, sent from
// the process pool 500 ms later; the updater's answer is logged. An empty version sends
// nothing (false).
inline constexpr int kAppVersionDelayMs = 500;
bool TellUpdaterTheVersion();
// The log line of the updater's answer to request 3: a first byte other than 0 accepts.
void LogAppVersionReply(const std::vector<std::uint8_t>& reply);
// The payload of request 3: the text's own bytes, without a terminator (empty: nothing sent).
std::vector<std::uint8_t> AppVersionPayload(const std::string& version);

}  // namespace LoginFlow
