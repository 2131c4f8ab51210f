/*
 * Getters for windows, browser handlers and several subsystems return null, so code under test
 * takes its null branches, while the engine, the UI manager and the network test are real members
 * returned by reference. Action methods append a short text to one vector in call order; settings
 * overwrite plain fields instead. The members are public, so a test can preset what it needs
 * before the call and read the outcome after it. Nothing here locks, so calls and reads must not
 * overlap on different threads.
 */
#pragma once
// A station-services stand-in for tests of the controllers and page functions: no window, no
// browser, no subsystem but the identity-provider manager and sign-in window a test hands it;
// settings and actions are recorded for the test to read.

#include <string>
#include <vector>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/SignIn/NetworkTest.h"
#include "apps/Wardmere/WebHost/VixaCefSimpleHandler.h"

class FakeStationServices : public StationServices {
public:
    Farrowby& GetFarrowby() override { return engine; }
    UIManager& GetUIManager() override { return texts; }
    StationFrame* GetStationFrame() const override { return nullptr; }
    void ToggleMainWindowMaximized() override { actions.push_back("toggleMaximized"); }
    CefRefPtr<VixaCefSimpleHandler> GetMainBrowserHandler() const override { return nullptr; }
    CefRefPtr<VixaCefSimpleHandler> GetIdpHeaderBrowserHandler() const override { return nullptr; }
    std::shared_ptr<IdpOauthManager> GetIdpOauthManager() const override { return idp; }
    SignInHandler* GetSignInHandler() const override { return signInHandler; }
    CWnd* GetMainWindow() const override { return nullptr; }
    CWnd* GetMainViewWindow() const override { return nullptr; }
    int GetAutoLogoutMinutes() const override { return autoLogoutMinutes; }
    void SetAutoLogoutMinutes(unsigned minutes) override {
        autoLogoutMinutes = static_cast<int>(minutes);
    }
    void StopAutoLogoutTimer() override { actions.push_back("stopAutoLogoutTimer"); }
    // Only variant 1 counts as an override: after ChangeGlobalTheme(2), or with the initial 0,
    // this answers false.
    bool IsThemeOverrideSet() const override { return themeVariant == 1; }
    void ChangeGlobalTheme(int variant) override { themeVariant = variant; }
    void LogSaveMediaEncryptedSetting() const override {}
    std::shared_ptr<AudioVideoSetup> GetAudioVideoSetup() const override { return nullptr; }
    std::shared_ptr<ElsmereCEF> GetElsmereCEF() const override { return nullptr; }
    std::shared_ptr<VixaReferenceHelpManager> GetReferenceHelpManager() const override {
        return nullptr;
    }
    std::shared_ptr<VixaVuradicareApplicationMgr> GetVuradicareAppManager() const override {
        return nullptr;
    }
    FMS2UserAuthentication* GetFMS2UserAuth() const override { return nullptr; }
    NetworkTest& GetNetworkTest() override { return networkTest; }
    std::string GetNetworkTestsFromPage() const override { return networkTestsFromPage; }
    void SetNetworkTestsFromPage(const std::string& request) override {
        networkTestsFromPage = request;
    }
    std::shared_ptr<Mervalt> GetMervalt() const override { return nullptr; }
    void OnCefContextInitialized() override { actions.push_back("cefContextInitialized"); }
    // The two outcomes differ only in the suffix, so a test has to compare the whole string to
    // tell the main browser from another.
    void RendererEnded(bool mainBrowser) override {
        actions.push_back(mainBrowser ? "rendererEnded main" : "rendererEnded");
    }
    // Camera 1, command 48 and value "0" are recorded as "ptz 1 48 0".
    void SendRobotPTZCommandMessage(int cameraIndex, int command,
                                    const std::string& value) override {
        actions.push_back("ptz " + std::to_string(cameraIndex) + " " + std::to_string(command) +
                          " " + value);
    }
    // The two flags are dropped, so a test can see that a connection was asked for but not with
    // which arguments.
    void OnConnectToEndpoint(bool, bool) override { actions.push_back("connectToEndpoint"); }
    // Reports success every time, so callers take their success path; code 5 with text "bye" is
    // recorded as "disconnect 5 bye".
    bool SendDisconnectWithResultCode(unsigned resultCode, const std::string& text) override {
        actions.push_back("disconnect " + std::to_string(resultCode) + " " + text);
        return true;
    }
    void Restart(bool, bool, bool, bool) override { actions.push_back("restart"); }
    void OnCloseApp() override { actions.push_back("closeApp"); }

    Farrowby engine;
    UIManager texts;
    // Null until the test assigns it; ownership is shared, so the test can keep its own pointer
    // and inspect the manager afterwards.
    std::shared_ptr<IdpOauthManager> idp;
    // Not owned: the test must keep the handler alive for as long as code may ask for it.
    SignInHandler* signInHandler = nullptr;
    NetworkTest networkTest;
    std::string networkTestsFromPage;
    int autoLogoutMinutes = 15;
    int themeVariant = 0;
    std::vector<std::string> actions;
};
