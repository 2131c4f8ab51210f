#pragma once
// Preferences of the signed-in user: the SIP credentials (stored only encrypted), the
// drive-control experience level with its custom tuning, and switches of the web front-end
// and of sessions. One XML file per user, "<user>.prefs.xml" in the user-data folder. One
// global instance (GetUserPreferences); no lock: loaded at sign-in, saved after page changes,
// at session end and at close, read from the UI thread, REST tasks and the SIP callbacks.

#include <cstdint>
#include <filesystem>
#include <string>

#include "Anvelle/SipUaCredentials.h"
#include "Norwend/RobotControlSettings.h"

enum SettingsLevel : int {
    SettingsLevel_Training = 0,
    SettingsLevel_Intermediate = 1,
    SettingsLevel_Expert = 2,
    SettingsLevel_Custom = 3,
};

// Element names of four per-user flags, shared with the code that reads these settings.
namespace UserPreferenceElements {
const std::string kPttInSingleGuestSessions = "pttInSingleGuestSessions";
const std::string kSaveMediaEncryptedByDefault = "saveMediaEncryptedByDefault";
const std::string kWebRtcAgcEnabled = "webRtcAgcEnabled";
const std::string kSmartNotesEnabled = "smartNotesEnabled";
}  // namespace UserPreferenceElements

// The only robot type with drive-control settings.
constexpr int kDriveControlRobotType = 4;

class UserPreferences {
public:
    UserPreferences();
    virtual ~UserPreferences();

    // Stores the user name, resets customSettings to the Training preset and reads the user's
    // file when it exists. A name that could leave the user-data folder is refused (logged)
    // and no file is read.
    void load(const std::string& userName);
    bool loadXMLPrefsFile(const std::filesystem::path& file);
    // Writes the current user's file (refused, logged, for an unsafe user name).
    void save();
    void savePrefsFile(const std::filesystem::path& file);

    std::string GetUserName() const { return userName; }
    void SetUserName(const std::string& name) { userName = name; }
    // Handed to the SIP connection manager at its start; nothing sets it, so it is empty.
    std::string GetSipStartupText() const { return sipStartupText; }

    void GetRobotControlSettings(int robotType, RobotControlSettings& out) const;
    void SetCustomRobotControlSettings(int robotType, const RobotControlSettings& settings);
    // Sets headTiltParity and the parity of the three presets and of customSettings.
    void SetHeadTiltParity(bool value);
    // Kept when not null and shorter than 1024 characters.
    void SetLastSelectedRobot(const char* name);
    void SetClampAdvanced(bool value) { clampAdvanced = value; }
    void SetClampAuto(bool value) { clampAuto = value; }

    // The user's file in the user-data folder.
    std::filesystem::path GetPrefsFilePath() const;

    SipUaCredentials sipCredentials;
    std::string sipStartupText;
    std::string userName;
    SettingsLevel settingsLevel;
    RobotControlSettings customSettings;
    bool debugMode;
    bool clampAdvanced;
    bool clampAuto;
    int visibleCustomTab;
    bool pluginReminderDisabled;
    std::int64_t ftLastShownReleaseNotes;
    char lastSelectedRobot[1024];
    bool advancedVideoControls;
    bool saveSessionPreferences;
    bool cwNoExitConfirm;
    bool avwNoExitConfirm;
    bool pttInSingleGuestSessions;
    bool headTiltParity;
    bool saveMediaEncryptedByDefault;
    bool webRtcAgcEnabled;
    bool smartNotesEnabled;

private:
    void SetDefaults();
    static bool ParseBool(const std::string& text);
    static std::string BoolToString(bool value);
    static void WriteBoolElement(std::ostream& out, const char* name, bool value);
};

UserPreferences* GetUserPreferences();
// The preset of a level (0 Training, 1 Intermediate, 2 Expert) for robot type 4; any other
// type or level leaves out unchanged.
void GetPresetRobotControlSettings(int robotType, int level, RobotControlSettings& out);
