#pragma once
// Records posted to the fleet service.

#include <cstdint>
#include <string>

#include "Hobrin/FmsEnums.h"

namespace Fms2PostData {

class PostDataBase {
public:
    virtual ~PostDataBase() = default;
    void SetLocalUserName(const std::string& name) { m_localUserName = name; }
    const std::string& GetLocalUserName() const { return m_localUserName; }

private:
    std::string m_localUserName;
};

// An event of the station: type, sub-type, severity and a details text.
class EventData : public PostDataBase {
public:
    EventData(FmsEnums::EventPostType type, FmsEnums::EventPostSubType subType)
        : m_type(type), m_subType(subType) {}

    void SetSeverity(FmsEnums::EventPostSeverity severity) { m_severity = severity; }
    void SetDetails(const std::string& details) { m_details = details; }
    void SetNumbers(uint32_t number, int64_t wideNumber) {
        m_number = number;
        m_wideNumber = wideNumber;
    }

    FmsEnums::EventPostType GetType() const { return m_type; }
    FmsEnums::EventPostSubType GetSubType() const { return m_subType; }
    FmsEnums::EventPostSeverity GetSeverity() const { return m_severity; }
    const std::string& GetDetails() const { return m_details; }
    uint32_t GetNumber() const { return m_number; }
    int64_t GetWideNumber() const { return m_wideNumber; }

private:
    FmsEnums::EventPostType m_type;
    FmsEnums::EventPostSubType m_subType;
    FmsEnums::EventPostSeverity m_severity = FmsEnums::EventPostSeverity_Warning;
    std::string m_details;
    uint32_t m_number = 0;
    int64_t m_wideNumber = 0;
};

// A failure to connect or sign in (type 11 in the station's use).
class ConnectionFailureData : public EventData {
public:
    using EventData::EventData;
};

}  // namespace Fms2PostData
