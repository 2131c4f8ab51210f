/*
 * Keeps one user's preferences in memory and moves them to and from that user's XML file. load
 * checks the name, starts customSettings from the Training preset and lets loadXMLPrefsFile
 * overwrite the fields whose elements are present; save checks the name again, makes sure the
 * folder exists and hands over to savePrefsFile. The drive-control presets are globals shared with
 * this object: the head-tilt parity is written into them, and GetRobotControlSettings picks
 * between them and customSettings by settingsLevel.
 */
#include "apps/Wardmere/Foundation/UserPreferences.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "Anvelle/Logger.h"
#include "Anvelle/XmlUtils.h"
#include "Brisolt/QxPaths.h"
#include "Cindral/QxDOM.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserNameCheck.h"
#include "os/File.h"

namespace {
const char* const kPrefsExtension = ".prefs.xml";
// Indexed by SettingsLevel, so the order must follow that enum. The words are also what the file
// stores; changing one makes existing files lose their level.
const char* const kLevelNames[] = {"Training", "Intermediate", "Expert", "Custom"};

// Log lines carry the fixed line numbers the station has always logged them under.
template <typename... Args>
void LogAt(int line, const char* function, const char* format, Args... args) {
    if (Logger* logger = Logger::Instance())
        logger->LogFormat(__FILE__, line, function, format, args...);
}

// Copies at most N - 1 bytes and always ends the field with a null: for lastSelectedRobot, 1023
// bytes plus the terminator.
template <size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}
}  // namespace

UserPreferences::UserPreferences() {
    SetDefaults();
}
UserPreferences::~UserPreferences() = default;

void UserPreferences::SetDefaults() {
    sipCredentials.Clear();
    sipStartupText.clear();
    userName.clear();
    settingsLevel = SettingsLevel_Training;
    customSettings = RobotControlSettings();
    debugMode = false;
    clampAdvanced = false;
    clampAuto = false;
    visibleCustomTab = kDriveControlRobotType;
    pluginReminderDisabled = false;
    ftLastShownReleaseNotes = 0;
    lastSelectedRobot[0] = '\0';
    advancedVideoControls = true;
    saveSessionPreferences = true;
    cwNoExitConfirm = false;
    avwNoExitConfirm = false;
    pttInSingleGuestSessions = false;
    saveMediaEncryptedByDefault = true;
    webRtcAgcEnabled = true;
    smartNotesEnabled = false;
    // Must come after customSettings is reset, because it also writes the parity into
    // customSettings and into the three global presets.
    SetHeadTiltParity(true);
}

// Joins userName unchecked, giving "ann.prefs.xml" for "ann"; load and save run CheckUserName
// before they build the path.
std::filesystem::path UserPreferences::GetPrefsFilePath() const {
    return QxPaths::PathStr(QXHPath::QXHPATH_USER_DATA, false) / (userName + kPrefsExtension);
}

void UserPreferences::load(const std::string& name) {
    userName = name;
    customSettings = g_trainingRobotControlSettings;
    if (!CheckUserName(userName, "the preferences file")) return;
    const std::filesystem::path path = GetPrefsFilePath();
    std::error_code ec;
    // A user without a file is not an error: the fields stay as they are and nothing is logged.
    // The error code overload keeps file system errors from throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return;
    if (!loadXMLPrefsFile(path)) {
        LogAt(143, "UserPreferences::load", "ERROR: Could not load %s XML file for %s!\n",
              path.c_str(), userName.c_str());
    }
}

// Returns false only when the file cannot be parsed. A missing element leaves its field unchanged,
// so the values held before the call act as defaults.
bool UserPreferences::loadXMLPrefsFile(const std::filesystem::path& file) {
    QxDOM dom;
    if (!dom.parseFile(file)) {
        LogAt(190, "UserPreferences::loadXMLPrefsFile", "ERROR: Failed to load prefs file %s\n",
              file.c_str());
        return false;
    }

    std::string text;
    // A credential that does not decrypt (other installation, changed file) is dropped by
    // SipUaCredentials; the rest of the file still loads.
    if (dom.getNodeText("sipUserName", text, false)) {
        sipCredentials.SetSipEncryptedUsername(text);
        sipCredentials.DecryptSipUsername();
    }
    if (dom.getNodeText("sipPassword", text, false)) {
        sipCredentials.SetSipEncryptedPassword(text);
        sipCredentials.DecryptSipPassword();
    }

    // Changes the field only when the element exists; text that is present but not a boolean sets
    // it to false.
    const auto readFlag = [&dom, &text](const char* name, bool& field) {
        if (dom.getNodeTextByPath(name, text, false)) field = ParseBool(text);
    };
    if (dom.getNodeTextByPath("clampAdvanced", text, false)) SetClampAdvanced(ParseBool(text));
    if (dom.getNodeTextByPath("clampAuto", text, false)) SetClampAuto(ParseBool(text));
    readFlag("debugMode", debugMode);
    if (dom.getNodeTextByPath("settingsLevel", text, false)) {
        // The comparison is exact, case included; an unknown word leaves settingsLevel as it was.
        for (int level = 0; level < 4; ++level) {
            if (text == kLevelNames[level]) settingsLevel = static_cast<SettingsLevel>(level);
        }
    }
    // The stored text is not looked at, since only one robot type has drive-control settings.
    if (dom.getNodeTextByPath("visibleCustomTab", text, false))
        visibleCustomTab = kDriveControlRobotType;
    readFlag("pluginReminderDisabled", pluginReminderDisabled);
    if (dom.getNodeTextByPath("ftLastShownReleaseNotes", text, false)) {
        std::istringstream in(text);
        std::int64_t value = 0;
        // A number too large for 64 bits fails but leaves the largest value behind, so a failed
        // read is set to 0 explicitly.
        if (!(in >> value)) value = 0;
        ftLastShownReleaseNotes = value;
    }

    customSettings.ReadXML(dom.Document(), "YV7_settings");

    // Runs after ReadXML, so the parity in customSettings is the fallback and a separate
    // headTiltParity element wins. SetHeadTiltParity then brings the presets into line with the
    // result.
    bool parity = customSettings.headTiltParity;
    if (dom.getNodeTextByPath("headTiltParity", text, false)) parity = ParseBool(text);
    SetHeadTiltParity(parity);

    if (dom.getNodeTextByPath("lastSelectedRobot", text, false)) CopyCut(lastSelectedRobot, text);

    readFlag("advancedVideoControls", advancedVideoControls);
    readFlag("saveSessionPreferences", saveSessionPreferences);
    readFlag("cwNoExitConfirm", cwNoExitConfirm);
    readFlag(UserPreferenceElements::kPttInSingleGuestSessions.c_str(), pttInSingleGuestSessions);
    readFlag(UserPreferenceElements::kSaveMediaEncryptedByDefault.c_str(),
             saveMediaEncryptedByDefault);
    readFlag(UserPreferenceElements::kWebRtcAgcEnabled.c_str(), webRtcAgcEnabled);
    readFlag(UserPreferenceElements::kSmartNotesEnabled.c_str(), smartNotesEnabled);
    return true;
}

void UserPreferences::save() {
    if (!CheckUserName(userName, "the preferences file")) return;
    const std::filesystem::path folder = QxPaths::PathStr(QXHPath::QXHPATH_USER_DATA, false);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        ec.clear();
        std::filesystem::create_directories(folder, ec);
        // Checks the folder again because a clear error code alone does not prove that a directory
        // is there; the log then says "not a directory".
        if (ec || !std::filesystem::is_directory(folder)) {
            LogAt(164, "UserPreferences::save",
                  "Error in UserPreferences::save(). Cannot create directory (%s) due to error: %s",
                  folder.c_str(), ec ? ec.message().c_str() : "not a directory");
            return;
        }
    }
    savePrefsFile(folder / (userName + kPrefsExtension));
}

void UserPreferences::savePrefsFile(const std::filesystem::path& file) {
    // Written whole, then put in place by the atomic replace: a crash mid-save leaves the
    // previous preferences (and the user's stored SIP credentials), never an empty file.
    std::ostringstream out;
    // Encryption comes first because the elements below are filled from the encrypted strings, not
    // from the plain credentials.
    sipCredentials.EncryptSipUsername();
    sipCredentials.EncryptSipPassword();

    out << XmlUtils::GetXmlHeader("", false);
    out << "<root>";
    // An empty name passes CheckUserName, so it can get here; the element then reads "Unknown".
    out << "<user>" << (userName.empty() ? std::string("Unknown") : XmlUtils::MakeSafeXML(userName))
        << "</user>";
    out << "<sipUserName>" << sipCredentials.GetSipEncryptedUsername() << "</sipUserName>";
    out << "<sipPassword>" << sipCredentials.GetSipEncryptedPassword() << "</sipPassword>";
    WriteBoolElement(out, "clampAdvanced", clampAdvanced);
    WriteBoolElement(out, "clampAuto", clampAuto);
    WriteBoolElement(out, "debugMode", debugMode);
    // Guards the array index: a level outside 0 to 3 is left out of the file, and a later load
    // then keeps the level it already has.
    if (settingsLevel >= SettingsLevel_Training && settingsLevel <= SettingsLevel_Custom) {
        out << "<settingsLevel>" << kLevelNames[settingsLevel] << "</settingsLevel>";
    }
    WriteBoolElement(out, "headTiltParity", headTiltParity);
    out << "<visibleCustomTab>YV7</visibleCustomTab>";
    WriteBoolElement(out, "pluginReminderDisabled", pluginReminderDisabled);
    out << "<ftLastShownReleaseNotes>" << ftLastShownReleaseNotes << "</ftLastShownReleaseNotes>";
    // The element name must stay the same as the one loadXMLPrefsFile passes to ReadXML, or the
    // custom tuning would not be found again.
    out << "<YV7_settings>";
    customSettings.Write(out);
    out << "</YV7_settings>";
    out << "<lastSelectedRobot>" << XmlUtils::MakeSafeXML(lastSelectedRobot)
        << "</lastSelectedRobot>";
    WriteBoolElement(out, "advancedVideoControls", advancedVideoControls);
    WriteBoolElement(out, "saveSessionPreferences", saveSessionPreferences);
    WriteBoolElement(out, "cwNoExitConfirm", cwNoExitConfirm);
    WriteBoolElement(out, "avwNoExitConfirm", avwNoExitConfirm);
    WriteBoolElement(out, UserPreferenceElements::kPttInSingleGuestSessions.c_str(),
                     pttInSingleGuestSessions);
    WriteBoolElement(out, UserPreferenceElements::kSaveMediaEncryptedByDefault.c_str(),
                     saveMediaEncryptedByDefault);
    WriteBoolElement(out, UserPreferenceElements::kWebRtcAgcEnabled.c_str(), webRtcAgcEnabled);
    WriteBoolElement(out, UserPreferenceElements::kSmartNotesEnabled.c_str(), smartNotesEnabled);
    out << "</root>";
    // A failed write is only logged; save returns nothing, so its callers are not told.
    if (!os::ReplaceFile(file, out.str()))
        LogAt(456, "UserPreferences::savePrefsFile",
              "Error in savePrefsFile(): could not open file %s for writing", file.c_str());
}

void UserPreferences::GetRobotControlSettings(int robotType, RobotControlSettings& out) const {
    if (robotType != kDriveControlRobotType) return;
    // Custom is handled here because GetPresetRobotControlSettings has no case for it and would
    // leave out unchanged.
    if (settingsLevel == SettingsLevel_Custom) {
        out = customSettings;
    } else {
        GetPresetRobotControlSettings(robotType, settingsLevel, out);
    }
}

// Stores the tuning without switching settingsLevel, so GetRobotControlSettings returns it only
// while the level is Custom.
void UserPreferences::SetCustomRobotControlSettings(int robotType,
                                                    const RobotControlSettings& settings) {
    if (robotType == kDriveControlRobotType) customSettings = settings;
}

// The parity belongs to the user, not to a level, so it is copied everywhere and a change of level
// does not flip it. The presets are global, so their other readers see the change too.
void UserPreferences::SetHeadTiltParity(bool value) {
    headTiltParity = value;
    g_trainingRobotControlSettings.headTiltParity = value;
    g_intermediateRobotControlSettings.headTiltParity = value;
    g_expertRobotControlSettings.headTiltParity = value;
    customSettings.headTiltParity = value;
}

void UserPreferences::SetLastSelectedRobot(const char* name) {
    // A name that is too long is ignored and the old one stays, whereas loadXMLPrefsFile cuts it
    // to fit.
    if (name && std::strlen(name) < sizeof lastSelectedRobot) CopyCut(lastSelectedRobot, name);
}

// With boolalpha only the words "true" and "false" are read, so "1", "TRUE" and empty text all
// give false.
bool UserPreferences::ParseBool(const std::string& text) {
    std::istringstream in(text);
    bool value = false;
    in >> std::boolalpha >> value;
    return !in.fail() && value;
}

std::string UserPreferences::BoolToString(bool value) {
    std::ostringstream out;
    out << std::boolalpha << value;
    return out.str();
}

// The name is written as it is, without escaping, so it must be a valid XML element name.
void UserPreferences::WriteBoolElement(std::ostream& out, const char* name, bool value) {
    out << "<" << name << ">" << BoolToString(value) << "</" << name << ">";
}

// Points to the global object, so the caller must not delete it.
UserPreferences* GetUserPreferences() {
    return &g_userPreferences;
}

void GetPresetRobotControlSettings(int robotType, int level, RobotControlSettings& out) {
    if (robotType != kDriveControlRobotType) return;
    switch (level) {
        case SettingsLevel_Training:
            out = g_trainingRobotControlSettings;
            break;
        case SettingsLevel_Intermediate:
            out = g_intermediateRobotControlSettings;
            break;
        case SettingsLevel_Expert:
            out = g_expertRobotControlSettings;
            break;
        default:
            break;
    }
}
