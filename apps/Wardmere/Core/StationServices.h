#pragma once
// What the page's REST controllers, the page functions' bodies and the subsystems under the
// shell ask of the application object. The application implements it; the controller table,
// the page-function registration and the objects that use it are handed it (by the composition
// root, Shell/StationComposition.h, or by the application that makes them), so none of them
// includes the application's header, and tests may hand a fake. The names are the
// application's own.
//
// Threads: as the application's members they stand for; the window, browser and session
// members are for the UI thread.

#include <memory>
#include <string>

template <class T>
class CefRefPtr;
class AudioVideoSetup;
class CWnd;
class ElsmereCEF;
class FMS2UserAuthentication;
class Farrowby;
class IdpOauthManager;
class Mervalt;
class NetworkTest;
class SignInHandler;
class StationFrame;
class UIManager;
class VixaCefSimpleHandler;
class VixaReferenceHelpManager;
class VixaVuradicareApplicationMgr;

class StationServices {
public:
    virtual ~StationServices() = default;

    // The media engine and the user-interface texts.
    virtual Farrowby& GetFarrowby() = 0;
    virtual UIManager& GetUIManager() = 0;

    // The main window and the browsers; null before they exist (and the identity provider's
    // while its login is not available).
    virtual StationFrame* GetStationFrame() const = 0;
    virtual void ToggleMainWindowMaximized() = 0;
    virtual CefRefPtr<VixaCefSimpleHandler> GetMainBrowserHandler() const = 0;
    virtual CefRefPtr<VixaCefSimpleHandler> GetIdpHeaderBrowserHandler() const = 0;
    // Any thread (the identity-provider routes run on the REST tasks' threads); held by the
    // caller for its call, since the application releases its own at exit.
    virtual std::shared_ptr<IdpOauthManager> GetIdpOauthManager() const = 0;
    // The hidden sign-in window; null before it is made (and while a new one replaces it).
    virtual SignInHandler* GetSignInHandler() const = 0;
    // The main window and the main view as plain windows; null before they exist.
    virtual CWnd* GetMainWindow() const = 0;
    virtual CWnd* GetMainViewWindow() const = 0;

    // Settings of the running station.
    virtual int GetAutoLogoutMinutes() const = 0;
    virtual void SetAutoLogoutMinutes(unsigned minutes) = 0;
    // Stops the main view's automatic sign-out; nothing while there is no view. UI thread.
    virtual void StopAutoLogoutTimer() = 0;
    virtual bool IsThemeOverrideSet() const = 0;
    virtual void ChangeGlobalTheme(int variant) = 0;
    virtual void LogSaveMediaEncryptedSetting() const = 0;

    // Subsystems the application owns; empty when not made (or released).
    virtual std::shared_ptr<AudioVideoSetup> GetAudioVideoSetup() const = 0;
    virtual std::shared_ptr<ElsmereCEF> GetElsmereCEF() const = 0;
    virtual std::shared_ptr<VixaReferenceHelpManager> GetReferenceHelpManager() const = 0;
    virtual std::shared_ptr<VixaVuradicareApplicationMgr> GetVuradicareAppManager() const = 0;
    // The signed-in user's authentication; null before the sign-in object exists.
    virtual FMS2UserAuthentication* GetFMS2UserAuth() const = 0;
    // The pre-call network test, and the argument of the page's last network-test request.
    virtual NetworkTest& GetNetworkTest() = 0;
    virtual std::string GetNetworkTestsFromPage() const = 0;
    virtual void SetNetworkTestsFromPage(const std::string& request) = 0;
    // The network management; empty before it is made.
    virtual std::shared_ptr<Mervalt> GetMervalt() const = 0;

    // The browser engine's notices: its context is ready; a browser's renderer ended.
    virtual void OnCefContextInitialized() = 0;
    virtual void RendererEnded(bool mainBrowser) = 0;

    // Actions.
    virtual void SendRobotPTZCommandMessage(int cameraIndex, int command,
                                            const std::string& value) = 0;
    // The page's connect/disconnect button; a disconnect with a result code (true when sent).
    virtual void OnConnectToEndpoint(bool skipWizard, bool unused) = 0;
    virtual bool SendDisconnectWithResultCode(unsigned resultCode, const std::string& text) = 0;
    virtual void Restart(bool keepEndpoint, bool restartHelperPrograms, bool keepUserName,
                         bool forgetUser) = 0;
    virtual void OnCloseApp() = 0;
};
