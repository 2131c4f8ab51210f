#pragma once
// Plays the main frame for the session objects' tests: the session's connection (and its login
// data) are the test's, and the calls whose order the tests follow are handed to log as lines
// ("setTimer 13 30000", "inSession true", "view modes", ...).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Cindral/QxDOM.h"
#include "Gallwent/GallwentRecords.h"
#include "apps/Wardmere/Core/StationWindows.h"

class RecordingSessionView : public SessionView {
public:
    explicit RecordingSessionView(std::function<void(const std::string&)> logLine = {})
        : log(std::move(logLine)) {}

    std::function<void(const std::string&)> log;

    OutboundConnectionResult connection;
    bool updatePending = false;
    std::vector<std::string> auxVideoSourceNames;
    bool inSession = true;
    std::vector<std::pair<UINT_PTR, UINT>> frameTimers;
    std::vector<std::string> mainFrameScripts;  // run in the main browser's main frame

    OutboundConnectionResult& SessionConnection() override { return connection; }
    // The login data the connection brought, parsed as the connection handling keeps it.
    std::unique_ptr<QxDOM> TakeConnectionDom() override {
        auto dom = std::make_unique<QxDOM>();
        dom->parseText(connection.loginData);
        return dom;
    }
    void SetViewTimer(UINT_PTR id, UINT ms) override {
        Log("setTimer " + std::to_string(id) + " " + std::to_string(ms));
    }
    void KillViewTimer(UINT_PTR id) override { Log("killTimer " + std::to_string(id)); }
    void ClearFirstHeartbeat() override {}
    void SetMicLevelTimer(bool) override {}
    void SetInSession(bool on) override {
        Log(std::string("inSession ") + (on ? "true" : "false"));
    }
    void CreateAdvancedControls(bool) override {}
    std::vector<std::string> AuxVideoSourceNames() override { return auxVideoSourceNames; }
    void AfterEngineStart() override {}
    void BeforeDisconnectUi() override {}
    void TearDownView() override {}
    void StartLogoutTimer() override { Log("logoutTimer"); }
    bool UpdatePending() override { return updatePending; }
    void MaybeShowUpdateDialog() override { Log("updateDialog"); }
    void DismissInstallPrompt() override {}
    void DisableMaximizeRestoreIfNecessary() override {}
    bool CloseLastActivePopup() override { return false; }
    void LeaveViewModes() override { Log("view modes"); }
    void LeaveFullScreenAndThumbnail() override { Log("full screen"); }
    bool IsInSession() const override { return inSession; }
    bool GetDualVideo() const override { return false; }
    bool GetAlternateInterface() const override { return false; }
    int DualVideoCamera() override { return 0; }
    void SetFrameTimer(UINT_PTR id, UINT ms) override { frameTimers.emplace_back(id, ms); }
    void OnVideoProgramFrameCode(int code, int value) override {
        Log("frameCode " + std::to_string(code) + " " + std::to_string(value));
    }
    bool RunInMainFrame(const std::string& script) override {
        mainFrameScripts.push_back(script);
        return true;
    }

private:
    void Log(const std::string& line) {
        if (log) log(line);
    }
};
