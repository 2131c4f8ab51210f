/*
 * Answers the session commands' questions about the station and carries out their actions.
 * Contact-list lookups hop to the UI thread through OnUiThread, while connection and SIP queries
 * go straight to the Gallwent singletons. Where an optional override is set, it replaces the
 * built-in path for that call. The links are the shared state: methods work on a copy taken by
 * GetLinks, so ReplaceLinks can swap the set while a call is under way.
 */
#include "apps/Wardmere/Commands/StationSessionEnvironment.h"

#include <json/json.h>

#include <utility>

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/KzAppModules/FMS2UserAuthentication.h"
#include "mfc/WinApp.h"

namespace {
// Runs a contact-list lookup on the UI thread; false when the UI thread is missing.
template <typename Fn, typename... Args>
bool OnUiThread(const Fn& fn, Args&... args) {
    // The link and the arguments are captured by reference, so the lookup has to finish before
    // this returns: the link is a temporary in the caller's expression and an output string
    // belongs to the caller. When the dispatcher yields no value the answer is false, the same as
    // for a failed lookup.
    return UiDispatcher::Call<bool>([&] { return fn(args...); }).value_or(false);
}
}  // namespace

StationSessionEnvironment::StationSessionEnvironment(Links links) : m_links(std::move(links)) {}

StationSessionEnvironment::Links StationSessionEnvironment::GetLinks() const {
    std::lock_guard<std::mutex> lock(m_linksMutex);
    return m_links;
}

void StationSessionEnvironment::ReplaceLinks(Links links) {
    std::lock_guard<std::mutex> lock(m_linksMutex);
    m_links = std::move(links);
}

bool StationSessionEnvironment::IsUserSignedIn(const FMS2UserAuthentication& userAuth) {
    // The copy lets the link run with the mutex released. A link that called ReplaceLinks under
    // the lock would try to lock a non-recursive mutex twice.
    const auto links = GetLinks();
    return links.isUserSignedIn ? links.isUserSignedIn(userAuth) : userAuth.IsSipRegistered();
}

int StationSessionEnvironment::DefaultSessionRole() {
    const auto links = GetLinks();
    if (links.defaultSessionRole) return links.defaultSessionRole();
    // Without an override the role is 0 when the preferences are missing or multicast is not
    // always allowed; otherwise it is 1 for a default host and 2 for anyone else.
    const SystemPreferences* prefs = GetSystemPreferences();
    if (!prefs || !prefs->GetAlwaysAllowMulticast()) return 0;
    return prefs->IsDefaultRoleHost() ? 1 : 2;
}

bool StationSessionEnvironment::HasContactList() {
    return OnUiThread(GetLinks().hasContactList);
}

bool StationSessionEnvironment::CreateSipUriFromLocationId(std::int64_t id, std::string& sipUri) {
    return OnUiThread(GetLinks().createSipUriFromLocationId, id, sipUri);
}

bool StationSessionEnvironment::GetFriendlyNameFromLocationId(std::int64_t id, std::string& name) {
    return OnUiThread(GetLinks().getFriendlyNameFromLocationId, id, name);
}

bool StationSessionEnvironment::CreateSipUriFromSerialNumber(const std::string& serial,
                                                             std::string& sipUri) {
    return OnUiThread(GetLinks().createSipUriFromSerialNumber, serial, sipUri);
}

bool StationSessionEnvironment::GetFriendlyNameFromSerialNumber(const std::string& serial,
                                                                std::string& name) {
    return OnUiThread(GetLinks().getFriendlyNameFromSerialNumber, serial, name);
}

OutboundConnectionResult StationSessionEnvironment::GetLastOutboundConnection() {
    return GetLinks().lastOutboundConnection();
}

bool StationSessionEnvironment::IsConnected() {
    return Gallwent::Inst().IsConnected();
}

// Any stage of the chain from connection manager to SIP object to settings may be absent, and each
// gap gives nullopt, so the caller can tell missing settings from settings that hold default
// values.
std::optional<SessionUserSettings> StationSessionEnvironment::LoadUserSettings() {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    if (!sip) return std::nullopt;
    const auto sipObject = sip->GetSipGallwent();
    if (!sipObject) return std::nullopt;
    const auto settings = sipObject->m_model.sipUserSettings.Get();
    if (!settings) return std::nullopt;
    const SipUserSettings record = settings->GetUserRecord();
    return SessionUserSettings{record.pluriSenceRole, record.hostRoleRequest};
}

bool StationSessionEnvironment::HasSipSide() {
    return GallwentProxy::Inst().GetConnMgrSip() != nullptr;
}

// Stricter than HasSipSide: the connection manager may exist while its SIP object does not, and
// then this is false and HasSipSide is true.
bool StationSessionEnvironment::HasSipObject() {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    return sip && sip->GetSipGallwent();
}

void StationSessionEnvironment::SendSignalEvent(int code, const std::string& archiveId) {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    // A missing manager, a missing SIP object and a refused send all end in the same log line,
    // since the caller gets no result back.
    const auto sipObject = sip ? sip->GetSipGallwent() : nullptr;
    if (!sipObject || !sipObject->SendSignalEvent(code, archiveId))
        QX_LOG("%s", "Error: Failed to send signal command");
}

int StationSessionEnvironment::ShowMessageBox(const std::string& text, unsigned int style) {
    const auto links = GetLinks();
    if (links.messageBox) return links.messageBox(text, style);
    return AfxMessageBox(text.c_str(), style);
}

void StationSessionEnvironment::EndRunningSession() {
    GetLinks().endRunningSession();
}

void StationSessionEnvironment::RaisePageEvent(const std::string& path, const Json::Value& value) {
    const auto links = GetLinks();
    if (links.raisePageEvent) {
        // The built-in event is tried only when no override is set. If it reports failure the
        // event is logged and not kept for a later attempt.
        links.raisePageEvent(path, value);
    } else if (!EventHandler::InvokeEvent(path, value)) {
        QX_LOG("No browser to raise %s in", path.c_str());
    }
}

void StationSessionEnvironment::RunPageScript(const std::string& script) {
    const auto links = GetLinks();
    if (links.runPageScript) {
        links.runPageScript(script);
    } else if (!ExecuteJavascript(script)) {
        QX_LOG("No browser to run %s in", script.c_str());
    }
}

bool StationSessionEnvironment::SubscribeToContactStatus(const std::string& sipUri) {
    return OnUiThread(GetLinks().subscribeToContactStatus, sipUri);
}
