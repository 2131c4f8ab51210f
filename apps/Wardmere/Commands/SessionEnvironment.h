#pragma once
// What the session commands use of the rest of the station: the contact list ("My Care
// Locations"), the last outbound connection, the SIP connection manager, message boxes,
// page events and the session end. The station's implementation reaches the real objects
// (UI-thread objects through the UI dispatcher); the composition root makes the program's and
// hands it to the session controllers, which hand it to the commands they make; tests hand
// their own.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Gallwent/GallwentRecords.h"

namespace Json {
class Value;
}

// The two fields of the signed-in user's SIP settings that a start reads.
struct SessionUserSettings {
    int multiPartyRole = 0;  // 4: the user may only join as guest
    bool hostRoleRequestFlag = false;
};

class FMS2UserAuthentication;

class SessionEnvironment {
public:
    virtual ~SessionEnvironment() = default;

    // The user's SIP registration succeeded: the sign that somebody is signed in.
    virtual bool IsUserSignedIn(const FMS2UserAuthentication& userAuth) = 0;
    // The role a start gets when the request names none: 0 without multi-party sessions,
    // else 1 when the default role is host, 2 otherwise.
    virtual int DefaultSessionRole() = 0;

    // False without a main frame or without its contact-list window.
    virtual bool HasContactList() = 0;
    virtual bool CreateSipUriFromLocationId(std::int64_t locationId, std::string& sipUri) = 0;
    virtual bool GetFriendlyNameFromLocationId(std::int64_t locationId, std::string& name) = 0;
    virtual bool CreateSipUriFromSerialNumber(const std::string& serial, std::string& sipUri) = 0;
    virtual bool GetFriendlyNameFromSerialNumber(const std::string& serial, std::string& name) = 0;

    // A copy of the application's record of the last outbound connection (empty before any).
    virtual OutboundConnectionResult GetLastOutboundConnection() = 0;
    virtual bool IsConnected() = 0;
    // Empty when there is no SIP side or it hands out no settings.
    virtual std::optional<SessionUserSettings> LoadUserSettings() = 0;

    // Signal events: whether the SIP side exists, whether it hands out its shared object,
    // and the hand-over itself.
    virtual bool HasSipSide() = 0;
    virtual bool HasSipObject() = 0;
    virtual void SendSignalEvent(int code, const std::string& archiveId) = 0;

    // A message box from the calling thread; the button the user chose.
    virtual int ShowMessageBox(const std::string& text, unsigned int style) = 0;
    // Ends the running session (the application's connect-to-endpoint with false, false).
    virtual void EndRunningSession() = 0;
    virtual void RaisePageEvent(const std::string& path, const Json::Value& value) = 0;
    virtual void RunPageScript(const std::string& script) = 0;

    // Subscribes the contact list to an endpoint's status; false without the contact-list
    // window or when it refuses.
    virtual bool SubscribeToContactStatus(const std::string& sipUri) = 0;

    // The launch thread's wait between two looks at the connection.
    virtual void Pause(std::chrono::milliseconds duration);
};
