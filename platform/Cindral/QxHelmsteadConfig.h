#pragma once
// The station's configuration object. One global instance (g_stationConfig) lives for the
// whole process; code that needs further configuration values adds them here.

#include <atomic>
#include <mutex>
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

    // The signed-in user as the station shows and reports them; set after each sign-in (UI
    // thread), read by the fleet monitor's threads, hence the lock.
    void SetUserDisplayName(const std::string& name);
    std::string GetUserDisplayName() const;
    void SetFMS2Username(const std::string& name);
    std::string GetFMS2Username() const;

    // The standard interface's alternative look (chosen by the user from the page).
    void SetModernUiAlternativeVariant(bool alternative) { m_alternativeVariant = alternative; }
    bool IsModernUiAlternativeVariant() const { return m_alternativeVariant; }

private:
    std::atomic<bool> m_alternativeVariant{false};
    mutable std::mutex m_userMutex;  // guards the two user names
    std::string m_userDisplayName;
    std::string m_fms2Username;
    std::string m_remoteShortName;
    std::string m_remoteFullName;
};
