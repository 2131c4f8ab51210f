#pragma once
// The robot's sensor groups, one client per described group, in the order described. The
// client's class comes from the group's type word through a table of factories; unknown
// words give a generic client. No lock: used on the SIP connection manager's thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sharedportable/SensorClient.h"

class SensorSystemKZ {
public:
    using Factory = std::shared_ptr<SensorClient> (*)(const char* type, const char* initialName);

    // Registers "panTilt", "signal", "batteryUPS" and "batteryTavlow".
    SensorSystemKZ();
    virtual ~SensorSystemKZ();
    SensorSystemKZ(const SensorSystemKZ&) = delete;
    SensorSystemKZ& operator=(const SensorSystemKZ&) = delete;

    // A failed check (nothing added) for an empty type, a null factory or a known type.
    void RegisterFactory(const std::string& type, Factory factory);
    // A new client of the type's class, else a generic one; never empty; not added.
    std::shared_ptr<SensorClient> CreateSensorClient(const std::string& type,
                                                     const char* initialName = nullptr);
    // Appends the client. A client named like one already held replaces that one in place
    // (a new description of the group, as after a reconnect, supersedes the old one).
    void AddSensorClient(const std::shared_ptr<SensorClient>& spClient);
    // The first client with exactly this name; empty when none.
    std::shared_ptr<SensorClient> FindSensorClient(const std::string& name) const;
    std::shared_ptr<SensorClient> GetSensorClientAt(unsigned int index) const;
    // The n-th client (from 0) whose kind equals kind; empty when there are fewer.
    std::shared_ptr<SensorClient> FindSensorClientByKind(int kind, int n) const;
    std::size_t GetSensorClientCount() const { return m_clients.size(); }
    void ClearSensorClients();

    std::map<std::string, Factory> m_typeToFactoryMap;

private:
    std::vector<std::shared_ptr<SensorClient>> m_clients;
};

// The process's sensor system, built before the program starts (defined with the globals).
extern SensorSystemKZ g_sensorSystem;
