/*
 * Finishes a sign-in once authentication is done, in a fixed order on the UI thread. It posts the
 * product information, takes over the display name from the SIP settings, then either starts the
 * connection asked for on the command line or tells the page of the success. After that come the
 * logout timer, the provisioned settings and the user's own logout time. A failure in one of these
 * parts is at most logged or reported, and the function returns true.
 */
#include "apps/Wardmere/SignIn/PostLogin.h"

#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/MessagePayloads.h"

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QXHMsg.h"
#include "Gallwent/GallwentProxy.h"
#include "Hobrin/Hobrin.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Core/WaitCursor.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/CommandLineOptions.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "apps/Wardmere/SignIn/ProvisionedSettings.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Messages.h"

bool HandlePostLogin(PostLoginHost& host) {
    FMS2UserAuthentication* auth = host.GetUserAuthentication();
    std::string userName, officialName, userAgent;
    bool multiParty = false, isHost = false;
    const bool parsed = CommandLineOptions(host.GetCommandLine())
                            .Parse(auth && auth->GetAuthAndConnType() >= 0, userName, officialName,
                                   userAgent, multiParty, isHost);
    // Empty without an authentication object. The same name is used for the product post, the
    // comparison with the command line and the INI section of the logout time.
    const std::string signedIn = auth ? auth->GetUserName() : std::string();
    if (auth) auth->SetAutomaticLoginOnRestart(false);

    // The post runs on the UI thread, so the wait cursor covers just that stretch. Begin and End
    // must stay paired on both outcomes.
    WaitCursor::Begin();
    if (host.ReportProductInfo(signedIn))
        Hobrin::RetryPreInitFailureReports();
    else
        QX_LOG("%s", "Product post failed.");
    WaitCursor::End();

    // The SIP record's name replaces the one stored when authentication completed. The credentials
    // are pushed last, after the authentication object has received the new name.
    if (auth && auth->GetAuthAndConnType() == SIPv2) {
        auth->StartUserAuthenticationLogThread();
        GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
        if (std::shared_ptr<SipUserSettings> settings = sip ? sip->GetSipUserSettings() : nullptr) {
            const std::string displayName = settings->displayName;
            auth->SetDisplayName(displayName);
            g_stationConfig.SetUserDisplayName(displayName);
            GallwentProxy::Inst().SetDisplayName(displayName);
            auth->PushUserCredentials();
        }
    }

    // Byte-exact: a user name differing in letter case is another user.
    if (parsed && !officialName.empty() && userName == signedIn) {
        // The automatic connection takes the place of the page's success call: on this path
        // neither loginSuccess() nor a start dialog is requested. Post takes over ownership of the
        // request.
        auto request = std::make_unique<PendingConnectionRequest>();
        request->target = officialName;
        request->userAgentInfo = userAgent;
        request->valid = true;
        request->isPluriSence = multiParty;
        request->isHost = isHost;
        MessagePayloads::Process().Post<PendingConnectionRequest, int>(
            g_mainFrameHwnd, WM_CONNECT_TO_OFFICIAL_NAME, std::move(request), nullptr);
    } else {
        ExecuteJavascript(std::string("loginSuccess();"));
        // Stays false when the INI has no such entry, which leads to the robots dialog. Both
        // windows are requested by posted messages, so they open after this sequence has returned
        // to the message loop.
        bool elsmere = false;
        IniUtils::ReadValue<bool>(IniUtils::IniFile::GetVIXAIniPath(), "System", "Elsmere",
                                  &elsmere, false, 1024);
        if (elsmere)
            PostMessageA(g_mainFrameHwnd, WM_SHOW_ELSMERE_WIZARD, 1, 0);
        else
            PostMessageA(g_mainFrameHwnd, WM_SHOW_MY_ROBOTS_DIALOG, 3, 0);
    }

    if (!host.HasMainView())
        QxhVerifyFail("g_pMainView", __FILE__, __LINE__, nullptr);
    else
        host.StartLogoutTimer();
    host.ShowReleaseNotes();
    ProvisionedSettings::Apply(host.GetIdpHeaderFrame());
    // An empty optional means there was no manager, and then nothing is logged; otherwise the
    // value tells how the registration went.
    if (std::optional<bool> registered = host.RegisterHealthcareApplications())
        QX_LOG("VIXA Vuradicare App Manager Initialization: %s.",
               *registered ? "SUCCESS" : "FAILED");

    // The INI section is the user name, so users of one station can have different times: 30 under
    // the signed-in user's section gives 30 minutes, and a missing entry gives 0.
    int minutes = 0;
    IniUtils::ReadValue<int>(IniUtils::IniFile::GetVIXAIniPath(), signedIn,
                             "AutoLogoutTimeInMinutes", &minutes, 0, 1024);
    host.SetAutoLogoutMinutes(static_cast<unsigned>(minutes));
    EventHandler::InvokeEvent("/video/initializeVirtualCameras");
    return true;
}
