#pragma once
// What follows a completed sign-in (WardmereApp::HandlePostLogin): the product post, the
// user-device post, the display name from the SIP service, the automatic connection asked for
// on the command line or the page's success call, the logout timer, release notes, the
// provisioned settings, the healthcare applications and the user's logout time. UI thread.

#include <cstdint>
#include <optional>
#include <string>

#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "cef/CefBrowser.h"
#include "win32/Types.h"

class FMS2UserAuthentication;

// The application and main-frame parts the sequence calls; the application implements it.
class PostLoginHost {
public:
    virtual ~PostLoginHost() = default;
    virtual std::string GetCommandLine() = 0;  // m_lpCmdLine
    virtual FMS2UserAuthentication* GetUserAuthentication() = 0;
    virtual bool ReportProductInfo(
        const std::string& userName) = 0;  // WardmereApp::ReportProductInfo
    virtual bool HasMainView() = 0;
    virtual void StartLogoutTimer() = 0;  // MainView::startLogoutTimer
    virtual void ShowReleaseNotes() = 0;
    virtual CefRefPtr<CefFrame> GetIdpHeaderFrame() = 0;               // null when none
    virtual std::optional<bool> RegisterHealthcareApplications() = 0;  // empty: no manager
    virtual void SetAutoLogoutMinutes(unsigned minutes) = 0;  // WardmereApp::SetAutoLogoutMinutes
};

// Returns true, as the application's operation does.
bool HandlePostLogin(PostLoginHost& host);
