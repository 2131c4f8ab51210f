#pragma once
// The station's SessionEnvironment. The SIP connection manager and the system preferences
// are asked directly; the parts that belong to the application shell (contact-list window,
// last outbound connection, ending a session) come through the Links it is made with (the
// composition root makes the program's and hands it to the session routes). A link that is
// not set fails loudly: logged, and the operation reports failure (so a start shows "Failed to
// retrieve the "My Care Locations" list.").

#include <functional>
#include <mutex>

#include "apps/Wardmere/Commands/SessionEnvironment.h"
#include "apps/Wardmere/Core/Link.h"

class StationSessionEnvironment : public SessionEnvironment {
public:
    struct Links : LinkSet {
        Links() : LinkSet("StationSessionEnvironment::Links") {}

        // Runs on the UI thread (through the UI dispatcher); each returns false when the
        // contact-list window does not exist.
        WM_LINK(bool(), hasContactList);
        WM_LINK(bool(std::int64_t, std::string&), createSipUriFromLocationId);
        WM_LINK(bool(std::int64_t, std::string&), getFriendlyNameFromLocationId);
        WM_LINK(bool(const std::string&, std::string&), createSipUriFromSerialNumber);
        WM_LINK(bool(const std::string&, std::string&), getFriendlyNameFromSerialNumber);
        WM_LINK(bool(const std::string&), subscribeToContactStatus);
        // Any thread.
        WM_LINK(OutboundConnectionResult(), lastOutboundConnection);
        WM_LINK(void(), endRunningSession);  // connect-to-endpoint (false, false)
        // Not links but overrides, empty in the running program: they replace the default role of
        // the system preferences, the sign-in state (the user's SIP registration), message boxes,
        // and the primary browser's page events and scripts (tests).
        std::function<int()> defaultSessionRole;
        std::function<bool(const FMS2UserAuthentication&)> isUserSignedIn;
        std::function<void(const std::string&, const Json::Value&)> raisePageEvent;
        std::function<void(const std::string&)> runPageScript;
        std::function<int(const std::string&, unsigned int)> messageBox;
    };

    explicit StationSessionEnvironment(Links links);

    // A copy of this environment's links; ReplaceLinks swaps them (a test changes what its
    // environment answers). Any thread.
    Links GetLinks() const;
    void ReplaceLinks(Links links);

    bool IsUserSignedIn(const FMS2UserAuthentication& userAuth) override;
    int DefaultSessionRole() override;
    bool HasContactList() override;
    bool CreateSipUriFromLocationId(std::int64_t locationId, std::string& sipUri) override;
    bool GetFriendlyNameFromLocationId(std::int64_t locationId, std::string& name) override;
    bool CreateSipUriFromSerialNumber(const std::string& serial, std::string& sipUri) override;
    bool GetFriendlyNameFromSerialNumber(const std::string& serial, std::string& name) override;
    OutboundConnectionResult GetLastOutboundConnection() override;
    bool IsConnected() override;
    std::optional<SessionUserSettings> LoadUserSettings() override;
    bool HasSipSide() override;
    bool HasSipObject() override;
    void SendSignalEvent(int code, const std::string& archiveId) override;
    int ShowMessageBox(const std::string& text, unsigned int style) override;
    void EndRunningSession() override;
    void RaisePageEvent(const std::string& path, const Json::Value& value) override;
    void RunPageScript(const std::string& script) override;
    bool SubscribeToContactStatus(const std::string& sipUri) override;

private:
    mutable std::mutex m_linksMutex;  // guards m_links
    Links m_links;
};
