/*
 * Creates sensor clients by type word and keeps the list of those in use. The constructor fills
 * the map from type word to factory, and CreateSensorClient looks types up there. Creating a
 * client does not list it: the caller passes it to AddSensorClient, after which it can be found by
 * name, position or kind. The list holds shared pointers, so a client found earlier outlives its
 * replacement or removal for as long as the caller keeps it.
 */
#include "sharedportable/SensorSystemKZ.h"

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"

namespace {
// The type word is ignored because the template argument already fixes the class; the parameter is
// there to fit the factory signature.
template <class Client>
std::shared_ptr<SensorClient> Make(const char*, const char* initialName) {
    return std::make_shared<Client>(initialName);
}
}  // namespace

SensorSystemKZ::SensorSystemKZ() {
    RegisterFactory("panTilt", &Make<PanTiltSensorClient>);
    RegisterFactory("signal", &Make<SignalSensorClient>);
    RegisterFactory("batteryUPS", &Make<BatteryUPSSensorClient>);
    RegisterFactory("batteryTavlow", &Make<BatteryTavlowSensorClient>);
}

SensorSystemKZ::~SensorSystemKZ() = default;

// The first registration of a type stays: an empty type, a null factory or a duplicate is reported
// and leaves the map as it was.
void SensorSystemKZ::RegisterFactory(const std::string& type, Factory factory) {
    if (!(!type.empty() && (factory != nullptr) &&
          (m_typeToFactoryMap.find(type) == m_typeToFactoryMap.end()))) {
        QxhVerifyFail(
            "!type.empty() && ( factory != nullptr ) && ( m_typeToFactoryMap.find( type ) == m_typeToFactoryMap.end() )",
            __FILE__, __LINE__, nullptr);
        return;
    }
    m_typeToFactoryMap.emplace(type, factory);
}

std::shared_ptr<SensorClient> SensorSystemKZ::CreateSensorClient(const std::string& type,
                                                                 const char* initialName) {
    auto it = m_typeToFactoryMap.find(type);
    if (it != m_typeToFactoryMap.end())
        if (std::shared_ptr<SensorClient> client = it->second(type.c_str(), initialName))
            return client;
    // Covers both an unregistered type and a factory that returned nothing, so the caller gets a
    // client either way.
    return std::make_shared<GenericSensorClient>(initialName);
}

void SensorSystemKZ::AddSensorClient(const std::shared_ptr<SensorClient>& spClient) {
    if (!(spClient.get() != nullptr)) {
        QxhVerifyFail("spClient.get() != nullptr", __FILE__, __LINE__, nullptr);
        return;
    }
    for (auto& held : m_clients) {
        // The names are compared as they are now, so a client needs its final name before it is
        // added.
        if (held && std::string(held->GetName()) == spClient->GetName()) {
            QX_LOG("Sensor group %s described again; the new description replaces the old.",
                   spClient->GetName());
            // Replacing in place keeps the positions used by GetSensorClientAt.
            held = spClient;
            return;
        }
    }
    m_clients.push_back(spClient);
}

std::shared_ptr<SensorClient> SensorSystemKZ::FindSensorClient(const std::string& name) const {
    for (const auto& client : m_clients)
        if (client && name == client->GetName()) return client;
    return nullptr;
}

std::shared_ptr<SensorClient> SensorSystemKZ::GetSensorClientAt(unsigned int index) const {
    return index < m_clients.size() ? m_clients[index] : nullptr;
}

// The kind must match exactly, not by bits: KIND_BATTERY (0x4) does not find a batteryUPS client
// (0x204). n counts from 0 among the matches.
std::shared_ptr<SensorClient> SensorSystemKZ::FindSensorClientByKind(int kind, int n) const {
    int seen = 0;
    for (const auto& spCurGroup : m_clients) {
        if (!(spCurGroup.get() != nullptr)) {
            QxhVerifyFail("spCurGroup.get() != nullptr", __FILE__, __LINE__, nullptr);
            continue;
        }
        // The order of the two tests matters: seen grows only for clients of the right kind. With
        // kinds A, B, A and n = 1, a search for A returns the third client.
        if (spCurGroup->GetKind() == kind && seen++ == n) return spCurGroup;
    }
    return nullptr;
}

// Only the list is emptied; the registered factories stay, so new clients can be created
// afterwards.
void SensorSystemKZ::ClearSensorClients() {
    m_clients.clear();
}
