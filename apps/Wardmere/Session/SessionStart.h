#pragma once
// What a session start reads of the station once, when the page asks for the media engine: the
// user, the connection's privileges and role, the user's session preferences, the windows the
// media engine is placed in and the SIP side's answer. The main frame fills it and hands it to
// SessionController::FarrowbyStartup; nothing in it changes during the start.
//
// The connected device's display name is not here: it is read from the robot configuration
// the start itself fills from the login data.

#include <optional>
#include <string>

#include "win32/Types.h"

struct SessionStart {
    std::string userName;         // UserPreferences::GetUserName
    std::string userDisplayName;  // the station configuration's
    std::string lastSelectedRobot;
    unsigned int privilegesMask = 0;  // the login data's "permissions"
    int sessionRole = 0;              // 2: a multi-party guest
    bool saveMediaEncryptedDefault = false;
    bool pushToTalkInSingleGuestSessions = false;
    // The main browser's top window, when there is one (the video program finds it by this).
    std::optional<long long> mainBrowserWindowHandle;
    HWND mainViewWindow = nullptr;   // the media engine's video parent
    HWND mainFrameWindow = nullptr;  // where the media engine posts
    int uiElementWidth = 0;          // UI element 91, layout 0
    // The SIP side's settings record's third station flag; true without one.
    bool sipFlag = true;
};
