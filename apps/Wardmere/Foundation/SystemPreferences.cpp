/*
 * Keeps machine-wide preferences in two stores: a small user-data file of quoted values and the
 * main INI. Construction sets defaults only; Load then reads the file and after it the INI. Save
 * writes just the user and customer group back to the file, while the multicast and role setters
 * write their INI key at once. When one of those two flags changes, the setter also sends the page
 * a script, through a replaceable runner guarded by a mutex.
 */
#include "apps/Wardmere/Foundation/SystemPreferences.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <strings.h>

#include "Brisolt/QxPaths.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "Cindral/QxUtil.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "os/File.h"
#include "shared/lib/Brisolt/IniUtils.h"

namespace {
const std::string kGlobalPrefsFile = "global.prefs";
const std::string kMostRecentUser = "mostRecentUser";
const std::string kFMSCustomerGroup = "FMSCustomerGroup";
const std::string kSystemSection = "System";
const std::string kStrokeSection = "Stroke";

const std::string kAlwaysAllowMulticastKey = "AlwaysAllowMulticastServerPreference";
const std::string kDefaultRoleKey = "DefaultRoleServerPreference";
const std::string kRoleHost = "host";
const std::string kRoleGuest = "guest";

constexpr size_t kBufferSize = 1024;

std::mutex g_runnerMutex;
// Built on first use. Callers hold g_runnerMutex while they touch the returned object.
SystemPreferences::PageScriptRunner& Runner() {
    static SystemPreferences::PageScriptRunner runner;
    return runner;
}

// Copies text into a fixed array, cut so the last character stays NUL.
template <size_t N>
void CopyCut(char (&field)[N], const std::string& text) {
    // For the 260-byte imaging-site field, a text of 300 bytes is cut to 259 and the NUL goes to
    // index 259.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// A value is written between double quotes on one line; a quote or line break inside it
// would end the value early or start a new setting, so those characters are dropped.
std::string QuotableValue(const char* value) {
    std::string out;
    for (const char* p = value; *p; ++p) {
        if (*p != '"' && *p != '\r' && *p != '\n') out += *p;
    }
    return out;
}
}  // namespace

SystemPreferences::SystemPreferences() {
    SetDefaults();
}
SystemPreferences::~SystemPreferences() = default;

// Covers exactly the fields that have no initialiser in the class; a new field needs one or the
// other. The arrays need their NUL here because they are read as C strings even if Load finds
// nothing.
void SystemPreferences::SetDefaults() {
    videoMovementTimeout = 1000;
    countToBlockMovement = 2;
    videoTimeoutEnabled = true;
    pluginReminderDisabled = false;
    alwaysShowRobotAdd = false;
    alwaysShowBandwithDropdown = false;
    fmsCustomerGroup = "UNKNOWN";
    mostRecentUser[0] = '\0';
    systemName[0] = '\0';
    alternateImagingSite[0] = '\0';
}

IniUtils::IniSection SystemPreferences::OpenSystemSection() {
    return IniUtils::IniSection(IniUtils::IniFile::GetVIXAIniPath(), kSystemSection);
}

std::filesystem::path SystemPreferences::GetGlobalPrefsPath() {
    return QxPaths::PathStr(QXHPath::QXHPATH_USER_DATA, false) / kGlobalPrefsFile;
}

void SystemPreferences::Load() {
    // If the file cannot be read, the user and group keep the values they had, and loading goes on
    // with the INI.
    if (std::string text; os::ReadRegularFile(GetGlobalPrefsPath(), &text) == os::ReadResult::Ok) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // getline splits at LF only, so the CR that Save writes is still at the end of each
            // line, after the closing quote.
            if (!line.empty() && line[0] == '#') continue;
            const char* cursor = line.c_str();
            char name[kBufferSize];
            // Both parses share the cursor: the value is read from where the name ended. Lines
            // with another name are ignored.
            QxUtil::parseStringValue(cursor, name, sizeof name);
            if (kMostRecentUser == name) {
                QxUtil::parseQuotedStringValue(cursor, mostRecentUser, sizeof mostRecentUser);
            } else if (kFMSCustomerGroup == name) {
                char group[256];
                QxUtil::parseQuotedStringValue(cursor, group, sizeof group);
                fmsCustomerGroup = group;
            }
        }
    }

    CopyCut(systemName, QxSerialNumUtils::getSystemSerialNumber());

    const IniUtils::IniSection system = OpenSystemSection();
    const auto& ini = system.GetPath();
    const std::string& section = system.GetSectionName();
    // The current values serve as fallbacks for these two numbers, so the 1000 and 2 from
    // SetDefaults hold when the INI has no entry. The switches below use fixed fallbacks instead.
    IniUtils::ReadValue(ini, section, "VideoMovementTimeout", &videoMovementTimeout,
                        videoMovementTimeout, kBufferSize);
    IniUtils::ReadValue(ini, section, "CountToBlockMovement", &countToBlockMovement,
                        countToBlockMovement, kBufferSize);
    IniUtils::ReadValue(ini, section, "VideoTimeoutEnabled", &videoTimeoutEnabled, true,
                        kBufferSize);
    IniUtils::ReadValue(ini, section, "PluginReminderDisabled", &pluginReminderDisabled, false,
                        kBufferSize);
    IniUtils::ReadValue(ini, section, kAlwaysAllowMulticastKey, &alwaysAllowMulticast, false,
                        kBufferSize);
    std::string role;
    IniUtils::ReadValue(ini, section, kDefaultRoleKey, &role, std::string(), kBufferSize);
    // An empty entry leaves the flag as it was. Otherwise case is ignored, so "HOST" gives true,
    // and any text other than "host" gives false.
    if (!role.empty()) defaultRoleHost = strcasecmp(role.c_str(), kRoleHost.c_str()) == 0;

    std::string imagingSite;
    IniUtils::ReadValue(ini, kStrokeSection, "AlternateImagingSite", &imagingSite, std::string(),
                        kBufferSize);
    CopyCut(alternateImagingSite, imagingSite);

    // The fallback is true although the member starts as false, so the heartbeat is off before
    // Load and on after it unless the INI says otherwise.
    IniUtils::ReadValue(ini, section, "HeartbeatEnabled", &heartbeatEnabled, true, kBufferSize);
    IniUtils::ReadValue(ini, section, "ResolutionCheckEnabled", &resolutionCheckEnabled, true,
                        kBufferSize);
    IniUtils::ReadValue(ini, section, "AutoGuestJoin", &autoGuestJoin, false, kBufferSize);
    IniUtils::ReadValue(ini, section, "AlwaysShowRobotAdd", &alwaysShowRobotAdd, false,
                        kBufferSize);
    IniUtils::ReadValue(ini, section, "AlwaysShowBandwithDropdown", &alwaysShowBandwithDropdown,
                        false, kBufferSize);
}

void SystemPreferences::Save() {
    // Binary mode with explicit CR LF: the file keeps the same bytes on every platform.
    std::ostringstream out;
    // Load expects this form, a name, a space and a quoted value. A user stored as an"na is
    // written as "anna".
    out << kMostRecentUser << " \"" << QuotableValue(mostRecentUser) << "\"\r\n";
    out << kFMSCustomerGroup << " \"" << QuotableValue(fmsCustomerGroup.c_str()) << "\"\r\n";
    // The new text takes the place of the whole file, so comment lines and unknown settings that
    // Load skipped are not carried over.
    os::ReplaceFile(GetGlobalPrefsPath(), out.str());
}

// The stored role survives while multicast is off and takes effect again once it is switched on.
bool SystemPreferences::IsDefaultRoleHost() const {
    return alwaysAllowMulticast && defaultRoleHost;
}

std::string SystemPreferences::GetDefaultRoleName() const {
    if (!alwaysAllowMulticast) return std::string();
    return defaultRoleHost ? "Host" : "Guest";
}

bool SystemPreferences::SetAlwaysAllowMulticast(bool value) {
    bool changed = false;
    if (value != alwaysAllowMulticast) {
        // The member must change before the page update, because the script is built from the
        // members: with the host role stored, switching on sends 'Host' and switching off sends an
        // empty name.
        alwaysAllowMulticast = value;
        UpdatePageDefaultRole();
        changed = true;
    }
    const IniUtils::IniSection system = OpenSystemSection();
    IniUtils::WriteValue(system.GetPath(), system.GetSectionName(), kAlwaysAllowMulticastKey,
                         value);
    // Tells whether the value differed, not whether the page or the INI took it.
    return changed;
}

bool SystemPreferences::SetDefaultRoleHost(bool value) {
    bool changed = false;
    if (value != defaultRoleHost) {
        defaultRoleHost = value;
        // While multicast is off, this sends an empty role name whatever the new value is.
        UpdatePageDefaultRole();
        changed = true;
    }
    const IniUtils::IniSection system = OpenSystemSection();
    IniUtils::WriteValue(system.GetPath(), system.GetSectionName(), kDefaultRoleKey,
                         value ? kRoleHost : kRoleGuest);
    return changed;
}

bool SystemPreferences::UpdatePageDefaultRole() {
    // The name is "Host", "Guest" or empty, so it needs no escaping between the single quotes.
    const std::string script = "setPluriSenceDefaultRole('" + GetDefaultRoleName() + "');";
    PageScriptRunner runner;
    {
        // The runner is copied under the lock and called after its release, so a runner may itself
        // call SetPageScriptRunner without deadlock.
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        runner = Runner();
    }
    return runner ? runner(script) : ::ExecuteJavascript(script);
}

void SystemPreferences::SetPageScriptRunner(PageScriptRunner runner) {
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    Runner() = std::move(runner);
}

SystemPreferences* GetSystemPreferences() {
    return &g_systemPreferences;
}
