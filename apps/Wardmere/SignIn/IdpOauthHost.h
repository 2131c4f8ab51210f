#pragma once
// What the identity-provider manager needs of the application around it: the client handlers
// of its two extra browsers, the main frame's window and layout, and the main browser's error
// pages. The application object implements it; tests give their own. UI thread only.

#include <optional>
#include <string>

#include "cef/CefBrowser.h"
#include "cef/CefClient.h"
#include "win32/Types.h"

class IdpOauthHost {
public:
    enum class Browser { Idp = 1, Header = 2 };  // the handler kinds of the application

    virtual ~IdpOauthHost() = default;
    // The handler of that kind; null when the application made none.
    virtual CefRefPtr<CefClient> GetHandler(Browser which) = 0;
    // The browser the handler holds; null while it has none.
    virtual CefRefPtr<CefBrowser> GetBrowser(Browser which) = 0;
    virtual void SetBrowser(Browser which, CefRefPtr<CefBrowser> browser) = 0;
    // The main frame's window (parent of both browsers); null when there is no main frame.
    virtual HWND GetMainFrameWindow() = 0;
    // MainFrame::ResizeBrowserWindow: lays out the main, header and identity-provider browsers.
    virtual void ResizeBrowserWindow() = 0;
    // WardmereApp::NavigateToPageWithError: the main browser to the page with the error.
    virtual void NavigateToPageWithError(const std::string& path, const std::string& error) = 0;
    // FMS2UserAuthentication::IsAutomaticLoginOnRestartDue of the application's fleet-login
    // object; empty when there is none.
    virtual std::optional<bool> IsAutomaticLoginOnRestartDue() = 0;
};
