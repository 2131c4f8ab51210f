#pragma once
// Machine-wide preferences: the most recent user and the customer group (kept in
// "global.prefs" in the user-data folder), the system name (the machine's serial number) and
// switches of the main INI. One global instance (GetSystemPreferences); loaded once at
// start-up, saved when the application closes. No lock: fields are read from the UI thread,
// page-function bodies and REST tasks.

#include <filesystem>
#include <functional>
#include <string>

#include "Brisolt/IniUtils.h"

class SystemPreferences {
public:
    SystemPreferences();
    virtual ~SystemPreferences();

    void Load();
    void Save();

    bool GetAlwaysShowRobotAdd() const { return alwaysShowRobotAdd; }
    bool GetAlwaysAllowMulticast() const { return alwaysAllowMulticast; }
    // defaultRoleHost while multi-party sessions are allowed, else false.
    bool IsDefaultRoleHost() const;
    // "Host" or "Guest" while multi-party sessions are allowed, else empty.
    std::string GetDefaultRoleName() const;

    // Store the flag and always write it to the main INI; when it changed, the page is told
    // the new default role. True when the value changed.
    bool SetAlwaysAllowMulticast(bool value);
    bool SetDefaultRoleHost(bool value);

    // Runs "setPluriSenceDefaultRole('<role name>');" in the main browser (Kestwin's
    // ExecuteJavascript, false while there is no main browser).
    bool UpdatePageDefaultRole();

    // Replaces Kestwin's ExecuteJavascript as the way scripts reach the page (tests read the
    // scripts this way); an empty runner restores ExecuteJavascript.
    using PageScriptRunner = std::function<bool(const std::string& script)>;
    static void SetPageScriptRunner(PageScriptRunner runner);

    static std::filesystem::path GetGlobalPrefsPath();

    char mostRecentUser[1024];
    char systemName[1024];
    unsigned int videoMovementTimeout;
    unsigned int countToBlockMovement;
    bool videoTimeoutEnabled;
    bool pluginReminderDisabled;
    bool heartbeatEnabled = false;
    bool resolutionCheckEnabled = true;
    bool autoGuestJoin = false;
    bool alwaysShowRobotAdd;
    std::string fmsCustomerGroup;
    bool alwaysShowBandwithDropdown;
    bool alwaysAllowMulticast = false;
    bool defaultRoleHost = false;
    char alternateImagingSite[260];

private:
    void SetDefaults();
    // Section "System" of the main INI.
    static IniUtils::IniSection OpenSystemSection();
};

SystemPreferences* GetSystemPreferences();
