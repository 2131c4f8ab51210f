#pragma once
// What the fleet monitor (Hobrin) asks of the station, and its start-up.
//
// HelmsteadFms2PostDataCallbacks is embedded in the application object. The monitor calls it
// on its own threads while the UI thread attaches (start-up, after the SIP connection manager
// is re-created) and detaches (sign-out, exit): m_mutex serialises every operation, including
// the outside call it makes.

#include <memory>
#include <mutex>
#include <string>

#include "Hobrin/Fms2PostDataCallbacks.h"

class Gallwent;
class Mervalt;
class QxHelmsteadConfig;
namespace Json {
class Value;
}

class HelmsteadFms2PostDataCallbacks : public Hobrin::Fms2PostDataCallbacks {
public:
    void Attach(QxHelmsteadConfig* stationConfig, std::shared_ptr<Mervalt> mervalt,
                Gallwent* gallwent);
    void Detach();

    // Gallwent::GetFleetText when both the manager and the station configuration are attached.
    std::string GetGallwentText() override;
    // Mervalt::GetNetworkType, or -1 while detached.
    int GetNetworkType(const std::string& network) override;

private:
    std::mutex m_mutex;  // guards the three members below; UI and monitor threads
    QxHelmsteadConfig* m_stationConfig = nullptr;
    std::shared_ptr<Mervalt> m_mervalt;
    Gallwent* m_gallwent = nullptr;
};

// WardmereApp::InitializeHobrin: starts the fleet monitor with the callbacks.
void InitializeHobrin(HelmsteadFms2PostDataCallbacks* callbacks);

// Handed to Hobrin::SetCEFInvokeEventCallback when the monitor starts: raises the page event.
void HobrinPageEventCallback(const std::string& path, const Json::Value& body);
