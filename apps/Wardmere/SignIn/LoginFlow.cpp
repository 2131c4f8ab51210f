/*
 * Runs the sign-in and sign-out steps that reach the main frame as WM_LOGIN_FLOW codes, starts the
 * SIP connection manager and talks to the updater over its pipe. Handle picks the step. A login
 * request goes first to the sign-in handler, then its tokens go to the updater, and the version
 * text follows from a pool thread. The later auth-completed code stores the user's names and hands
 * over to the host's post-login work. Sign-out takes the Gallwent side down and sets it up again
 * for the next user.
 */
#include "apps/Wardmere/SignIn/LoginFlow.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Anvelle/Logger.h"
#include "Anvelle/StringUtils.h"
#include "Anvelle/ThreadPool.h"
#include "Anvelle/Verify.h"
#include "Brisolt/QxInfoUtil.h"
#include "Gallwent/GallwentProxy.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/LoginFlowCodes.h"
#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/SignInHandler.h"
#include "shared/lib/Brisolt/PipeMessaging/HelperPipes.h"
#include "win32/MessageBox.h"

namespace LoginFlow {

namespace {

// Owns the request, which is freed on return. Without a sign-in handler the step ends before the
// updater is told anything.
void PerformLogin(Host& host, std::unique_ptr<FMS2LoginRequest> request) {
    SignInHandler* handler = host.GetSignInHandler();
    if (!handler) {
        QX_LOG("%s", "WardmereApp::OnLoginFlow: ERROR: pSignInHandler null");
        return;
    }
    handler->DoLogin(request->userName, request->rememberMe, request->enterpriseDomain,
                     request->authToken, request->refreshToken);
    // The three serialised tokens are joined without a separator, so their order (auth, refresh,
    // third) is part of what the receiver relies on.
    HandTokensToUpdater(StringUtils::Serialize(request->authToken) +
                        StringUtils::Serialize(request->refreshToken) +
                        StringUtils::Serialize(request->thirdToken));
    TellUpdaterTheVersion();
}

// Answers the message that SignInHandler::PostLoginCompletedMessage posts. HandlePostLogin runs
// even without an authentication object; just the cache and the two stored names are skipped then.
void AuthCompleted(Host& host) {
    QX_LOG("%s", "LOGIN_FLOW_FMS2_AUTH_COMPLETED message handler\n");
    if (FMS2UserAuthentication* auth = host.GetUserAuthentication()) {
        auth->SaveCache();
        const std::string userName = auth->GetUserName();
        g_stationConfig.SetFMS2Username(userName);
        const std::string displayName = auth->GetDisplayName();
        // An empty display name falls back to the user name. HandlePostLogin may replace it with
        // the name from the SIP settings, so this value has to be stored before that call.
        g_stationConfig.SetUserDisplayName(displayName.empty() ? userName : displayName);
    }
    host.HandlePostLogin();
}

// The in-progress flag spans the whole teardown. The inner steps need both the main window and its
// browser handler; with a window but no handler, just the save prompt and the release notes are
// closed.
void SignOut(Host& host) {
    QX_LOG("%s", "LOGIN_FLOW_PERFORM_FMS2_SIGNOUT message handler");
    if (host.IsClosing()) {
        QX_LOG(
            "%s",
            "LOGIN_FLOW_PERFORM_FMS2_SIGNOUT: Skipping sign out because app is already closing.");
        return;
    }
    host.SetSignOutInProgress(true);
    if (host.HasMainWindow()) {
        if (host.HasMainBrowserHandler()) {
            // The unregistration has to happen while the old connection manager still runs, so
            // this bracketed block comes before Gallwent::Shutdown.
            GallwentProxy::Inst().BeginSignOut();
            GallwentProxy::Inst().UnregisterSipUser(true);
            GallwentProxy::Inst().EndSignOut();
            host.EndAudioVideoWizardIfActive();
            // The fleet callbacks are detached before the shutdown and attached again after
            // Reallocate, because attaching binds them to the Gallwent instance of that moment.
            // Attaching earlier would tie them to the one being shut down.
            host.DetachFleetCallbacks();
            host.DeleteContactList();
            Gallwent::Shutdown();
            GallwentProxy::Reallocate();
            host.AttachFleetCallbacks();
            host.ResetSignIn();
            host.ClearPendingSessionStart();
            EventHandler::InvokeEvent("/app/signout");
            host.StopScreenShare();
            host.NavigateToSignedOutPage();
            if (!host.ClearHttpAuthCredentials())
                QX_LOG("%s", "Failed to clear HTTP Auth Credentials on log out.");
        }
        host.DismissSaveMediaPrompt();
        ExecuteJavascript(std::string("closeReleaseNotes();"));
    }
    // Two results: the return value says whether there was a manager to ask, and cleared says how
    // it went. With no manager nothing is logged.
    bool cleared = false;
    if (host.ClearHealthcareApplications(cleared))
        QX_LOG("VIXA Vuradicare App Manager Shutdown: %s.", cleared ? "SUCCESS" : "FAILED");
    // The flag is lowered before a held-back close is reposted, so the repeated close message
    // meets a finished sign-out.
    host.SetSignOutInProgress(false);
    if (host.TakeCloseAfterSignOut()) {
        QX_LOG("%s", "Reposting close message now that sign out is complete.");
        host.PostCloseToFrame();
    }
    GetUserPreferences()->save();
}

}  // namespace

// The meaning of value depends on the code: a payload token for the login step, a yes or no for
// the completed wizard, and unused by the other steps.
LRESULT Handle(Host& host, WPARAM code, LPARAM value) {
    switch (code) {
        case LOGIN_FLOW_PERFORM_FMS2_LOGIN:
            // Only a request this process registered; any other value does nothing.
            if (auto request = MessagePayloads::Process().Take<FMS2LoginRequest>(
                    WM_LOGIN_FLOW, static_cast<WPARAM>(value)))
                PerformLogin(host, std::move(request));
            break;
        case LOGIN_FLOW_FMS2_AUTH_COMPLETED:
            AuthCompleted(host);
            break;
        case LOGIN_FLOW_CW_COMPLETED_FROM_FMS2:
            QX_LOG("%s", "LOGIN_FLOW_CW_COMPLETED_FROM_FMS2 message handler\n");
            // A non-zero value becomes the showError argument, so 1 lets a failed sign-in call the
            // page's loginError and 0 ends it without that call.
            if (SignInHandler* handler = host.GetSignInHandler())
                handler->OnConnectionWizardCompleted(value != 0);
            break;
        case LOGIN_FLOW_PERFORM_FMS2_SIGNOUT:
            SignOut(host);
            break;
        case 8:  // LOGIN_FLOW_RUN_NETWORK_TESTS
            if (SignInHandler* handler = host.GetSignInHandler())
                handler->RunNetworkTestsFromSignin();
            break;
        default:
            break;  // 6 (connect failed) belongs to the contact list's window
    }
    return 0;
}

// The start-up text, the flag and the user's credentials are set before Start; the start-up mode
// and the client version are set after it, once the SIP side is known to exist.
bool StartGallwent(FMS2UserAuthentication* auth,
                   std::shared_ptr<Gallwent::CallbackObject> callbacks,
                   Hobrin::Fms2PostDataCallbacks* fleetCallbacks,
                   std::shared_ptr<SipUserSettings>& sipUserSettings) {
    Gallwent& gallwent = Gallwent::Inst();
    UserPreferences* preferences = GetUserPreferences();
    gallwent.SetStartupText(preferences->GetSipStartupText());
    // The SIP credentials record of the preferences carries no start-up flag in this build.
    gallwent.SetStartupFlag(0);
    if (auth)
        auth->PushUserCredentials();
    else
        QxhVerifyFail("m_pFMS2UserAuth", __FILE__, __LINE__, nullptr);
    if (!gallwent.Start(std::move(callbacks), 0, fleetCallbacks)) {
        MessageBoxA(nullptr,
                    ("Unable to start communications system. Please contact " +
                     QxInfoUtil::getTechSupportContact() + ".")
                        .c_str(),
                    nullptr, MB_ICONERROR);
        return false;
    }
    // The caller's sipUserSettings is written only past this check, so whenever the function
    // returns false that pointer keeps its former value.
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    if (!sip) return false;
    sipUserSettings = sip->GetSipUserSettings();
    gallwent.SetStartupMode(2);
    std::string version, build;
    QxInfoUtil::GetVersionString(version, build, "");
    gallwent.SetClientVersion(version);
    return true;
}

bool HandTokensToUpdater(const std::string& serializedTokens) {
    // The pipe client writes only to a server it verified as the installed updater program;
    // the tokens never go to whoever else listens on the pipe's name. Sent off the UI thread,
    // the text's own bytes (the serialised tokens carry their lengths).
    return MessagingClient<VixaToQxhUpdaterPipe>::SendCommandAsync(
        VixaToQxhUpdaterPipe::REQUEST_SET_TOKENS,
        std::vector<std::uint8_t>(serializedTokens.begin(), serializedTokens.end()));
}

// For example, "2.10" becomes the four bytes 32 2E 31 30 in hexadecimal.
std::vector<std::uint8_t> AppVersionPayload(const std::string& version) {
    return std::vector<std::uint8_t>(version.begin(), version.end());
}

// An empty answer counts as a refusal: {1} logs success, while {0} and an empty vector both log
// failure.
void LogAppVersionReply(const std::vector<std::uint8_t>& reply) {
    if (!reply.empty() && reply[0] != 0)
        QX_LOG("%s", "WardmereApp::OnLoginFlow: Successfully sent app version to FSP");
    else
        QX_LOG("%s", "WardmereApp::OnLoginFlow: Failed to send app version to FSP");
}

// The job copies the version because it runs after this function's locals are gone. The return
// value says nothing of the updater's answer, which is only logged.
bool TellUpdaterTheVersion() {
    std::string version, build;
    QxInfoUtil::GetVersionString(version, build, "");
    if (version.empty()) return false;
    return ThreadPool::AddToThreadPool([version] {
        // The updater takes the tokens of request 2 first; the version follows a moment later.
        std::this_thread::sleep_for(std::chrono::milliseconds(kAppVersionDelayMs));
        const std::optional<std::vector<std::uint8_t>> reply =
            MessagingClient<VixaToQxhUpdaterPipe>::RequestData(
                VixaToQxhUpdaterPipe::REQUEST_APP_VERSION, AppVersionPayload(version));
        // No reply at all is different from an empty one: without a reply neither log line is
        // written here.
        if (reply) LogAppVersionReply(*reply);
    });
}

}  // namespace LoginFlow
