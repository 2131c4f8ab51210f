/*
 * Connects the fleet monitor to the station. One object answers the monitor's questions from
 * pointers that can be attached and cleared while the monitor runs, and a start-up function
 * launches the monitor with that object and a routine that decrypts SIP credentials. With nothing
 * attached the answers are neutral, an empty text or -1, so questions asked before Attach or after
 * Detach need no special handling.
 */
#include "apps/Wardmere/Shell/FleetMonitorSetup.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Anvelle/SipUaCredentials.h"
#include "Brisolt/QxPaths.h"
#include "Gallwent/Gallwent.h"
#include "Kestwin/EventHandler.h"
#include "Mervalt/Mervalt.h"

void HelmsteadFms2PostDataCallbacks::Attach(QxHelmsteadConfig* stationConfig,
                                            std::shared_ptr<Mervalt> mervalt, Gallwent* gallwent) {
    std::lock_guard lock(m_mutex);
    m_stationConfig = stationConfig;
    m_mervalt = std::move(mervalt);
    m_gallwent = gallwent;
}

void HelmsteadFms2PostDataCallbacks::Detach() {
    // Waits for an answer in progress, so once this returns no callback is still using the raw
    // pointers.
    std::lock_guard lock(m_mutex);
    m_stationConfig = nullptr;
    m_mervalt.reset();
    m_gallwent = nullptr;
}

std::string HelmsteadFms2PostDataCallbacks::GetGallwentText() {
    std::lock_guard lock(m_mutex);
    return m_gallwent && m_stationConfig ? m_gallwent->GetFleetText() : std::string();
}

int HelmsteadFms2PostDataCallbacks::GetNetworkType(const std::string& network) {
    std::lock_guard lock(m_mutex);
    return m_mervalt ? m_mervalt->GetNetworkType(network) : -1;
}

void InitializeHobrin(HelmsteadFms2PostDataCallbacks* callbacks) {
    QX_LOG("%s", "Enter. ");
    if (Logger* logger = Logger::Instance()) logger->Configure(5, 1, 0);
    const std::filesystem::path folder = QxPaths::PathStr(12, false);
    QX_LOG("%s", "  Initializing monitor...");
    Hobrin::monitor__initialize(
        folder.string(), 5, true,
        [](const std::string& encryptedUser, const std::string& encryptedPassword,
           std::string& user, std::string& password) {
            SipUaCredentials credentials;
            credentials.SetSipEncryptedUsername(encryptedUser);
            credentials.SetSipEncryptedPassword(encryptedPassword);
            // The password is not decrypted when the user name fails; both outputs are written
            // regardless, so the returned flag decides whether they are usable.
            const bool ok = credentials.DecryptSipUsername() && credentials.DecryptSipPassword();
            user = credentials.GetSipUsername();
            password = credentials.GetSipPassword();
            return ok;
        },
        callbacks, false, false, false, true);
    QX_LOG("%s", "Return. ");
}

void HobrinPageEventCallback(const std::string& path, const Json::Value& body) {
    EventHandler::InvokeEvent(path, body);
}
