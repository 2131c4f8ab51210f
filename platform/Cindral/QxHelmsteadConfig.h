#pragma once
// The station's configuration object. One global instance (g_stationConfig) lives for the
// whole process; code that needs further configuration values adds them here.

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

    // Whether this installation allows multi-party sessions and the live-help chat; both false
    // until the installation's configuration turns them on.
    bool AllowPluriSence() const { return m_allowPluriSence; }
    void SetAllowPluriSence(bool allow) { m_allowPluriSence = allow; }
    bool AllowLiveHelp() const { return m_allowLiveHelp; }
    void SetAllowLiveHelp(bool allow) { m_allowLiveHelp = allow; }

private:
    bool m_allowPluriSence = false;
    bool m_allowLiveHelp = false;
    std::string m_remoteShortName;
    std::string m_remoteFullName;
};
