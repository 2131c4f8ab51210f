#pragma once
// The station's configuration object. One global instance (g_stationConfig) lives for the
// whole process; code that needs further configuration values adds them here.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "Cindral/QxSystemConfig.h"

class QxHelmsteadConfig : public QxSystemConfig {
public:
    QxHelmsteadConfig();
    virtual ~QxHelmsteadConfig() = default;

    // The name under which the station names the remote device (the robot): short form when
    // shortForm is set ("Robot"), else the full form ("YV Endpoint"). The pointer stays valid
    // until the name is set again.
    const char* getRemoteName(bool shortForm) const;
    void setRemoteName(const std::string& shortName, const std::string& fullName);

    // The name of this station: short ("Helmstead") or full ("Helmstead Station").
    static std::string GetLocalName(bool shortForm);
    static void SetLocalName(const std::string& shortName, const std::string& fullName);
    // The maker's web address and the copyright line the page shows (QxHelmsteadCompany.cpp).
    static std::string GetCompanyUrl();
    static std::string GetCopywrite();

    // Switches and save-media settings that the page changes (any thread; locked).
    bool LaunchCaredeckInSepBrowser() const;
    void LaunchCaredeckInSepBrowser(bool separateBrowser);
    bool GetModernUiAlternativeVariant() const;
    void SetModernUiAlternativeVariant(bool alternative);
    bool GetSaveMediaAutomatically() const;
    void SetSaveMediaAutomatically(bool automatically);
    std::filesystem::path GetSaveMediaDirectoryPath() const;
    void SetSaveMediaDirectoryPath(const std::string& path);

    // Whether this installation allows multi-party sessions (false until set), the live-help
    // chat after sign-in and the technical-support chat. The two chats are provisioned by the
    // installation: [System] AllowLiveHelp and AllowLiveChat (0/1) of the main INI file, read
    // at each question (false when missing); a value set here overrides the file
    // (QxHelmsteadConfigSupport.cpp).
    bool AllowPluriSence() const { return m_allowPluriSence; }
    void SetAllowPluriSence(bool allow) { m_allowPluriSence = allow; }
    bool AllowLiveHelp() const;
    void SetAllowLiveHelp(bool allow);
    bool AllowLiveChat() const;
    void SetAllowLiveChat(bool allow);

    // The signed-in user as the station shows and reports them; set after each sign-in (UI
    // thread), read by the fleet monitor's threads, hence the lock.
    void SetUserDisplayName(const std::string& name);
    std::string GetUserDisplayName() const;
    void SetFMS2Username(const std::string& name);
    std::string GetFMS2Username() const;

    // The user guide (F1) and the release notes after sign-in may be shown (default true).
    bool AllowShowUserGuide() const { return m_allowShowUserGuide; }
    bool AllowShowReleaseNotes() const { return m_allowShowReleaseNotes; }
    void SetAllowShowUserGuide(bool allow) { m_allowShowUserGuide = allow; }
    void SetAllowShowReleaseNotes(bool allow) { m_allowShowReleaseNotes = allow; }

private:
    bool m_allowShowUserGuide = true;     // UI thread
    bool m_allowShowReleaseNotes = true;  // UI thread
    mutable std::mutex m_settingsMutex;   // guards the four switches and the two chats below
    bool m_launchCaredeckInSepBrowser = false;
    bool m_modernUiAlternativeVariant = false;
    bool m_saveMediaAutomatically = false;
    std::filesystem::path m_saveMediaDirectoryPath;
    bool m_allowPluriSence = false;
    std::optional<bool> m_allowLiveHelp;  // unset: the provisioned value
    std::optional<bool> m_allowLiveChat;
    mutable std::mutex m_userMutex;  // guards the two user names
    std::string m_userDisplayName;
    std::string m_fms2Username;
    std::string m_remoteShortName;
    std::string m_remoteFullName;
};
