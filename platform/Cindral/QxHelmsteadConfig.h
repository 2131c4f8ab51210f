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

    // The alternative variant of the modern interface chosen by the user (0 none).
    unsigned int GetModernUiAlternativeVariant() const { return m_modernUiAlternativeVariant; }
    void SetModernUiAlternativeVariant(unsigned int variant) { m_modernUiAlternativeVariant = variant; }

private:
    unsigned int m_modernUiAlternativeVariant = 0;
    std::string m_remoteShortName;
    std::string m_remoteFullName;
};
