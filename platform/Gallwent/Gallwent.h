#pragma once
// Gallwent, the SIP connection manager, as a simulation: sessions and the robot link are
// not real, but everything the station can observe is. Robot text lines are recorded;
// robot messages, connection results, session ends, ringing and presence changes are
// injected through GallwentTestControl and reach the station on the library's own thread,
// as they would from the real manager.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Gallwent/GallwentRecords.h"
#include "Hobrin/Hobrin.h"
#include "win32/Types.h"

class GallwentLibraryThread;

class Gallwent {
public:
    // A robot-message handler: the message's argument text, then the payload and its length.
    using MessageHandler =
        std::function<void(const char* arguments, const char* payload, unsigned int length)>;

    // The station's side of the manager's callbacks. Called on the library's thread.
    class CallbackObject {
    public:
        virtual ~CallbackObject() = default;
        virtual void onReserved1() = 0;
        virtual void onInboundConnectionResult(const InboundConnectionResult& result) = 0;
        virtual void onOutboundConnectionResult(const OutboundConnectionResult& result) = 0;
        virtual void onSessionDone(const SessionResult& result) = 0;
        virtual void onReserved5() {}
        virtual void OnDigestCredentialsSwitched() {}
        virtual void GetHostInfoXml(bool detailed, std::string& out) = 0;
        virtual void onIncomingRingingMessage(const std::string& xml) = 0;
        virtual void onReserved9() = 0;
        virtual bool onReserved10() = 0;
        virtual void onReserved11() = 0;
        virtual void OnSipPresenceStatusChange(const SipContact& presence) = 0;
        virtual bool onReserved13() = 0;
    };

    // The singleton. Create makes it (once), Inst makes it on first use as well, Shutdown
    // stops its thread and drops the callback object and handlers; Inst stays valid.
    static void Create();
    static Gallwent& Inst();
    static void Shutdown();

    // Start-up values handed over before Start.
    void SetStartupText(const std::string& text);
    void SetStartupFlag(std::uint8_t flag);
    void SetStartupMode(int mode);
    void SetClientVersion(const std::string& version);

    // Starts the manager with the station's callback object; true when started. The
    // simulation refuses a null callback object (and whatever GallwentTestControl scripts).
    bool Start(std::shared_ptr<CallbackObject> callbacks, int reserved,
               Hobrin::Fms2PostDataCallbacks* fleetCallbacks);
    bool IsStarted() const;

    // Robot messages by name; a later registration for a name replaces the earlier one.
    void RegisterMessageHandler(const std::string& name, MessageHandler handler);

    // One robot text line (the text up to its end; the caller cuts it at a NUL) with its
    // message type (0 for text commands). True when the manager took it: the text is not
    // empty and the link accepts lines (GallwentTestControl::SetCommandsAccepted).
    bool SendCommand(std::string_view text, int messageType);

    bool IsConnected() const;
    bool IsConnectionPending() const;
    int GetSessionRole() const;  // 1 host, 2 guest, 0 none
    std::string GetConnectedEndpointName() const;
    std::string GetConnectionDescription() const;

    // Starts an outgoing connection; its outcome is injected later as the
    // OutboundConnectionResult. False while connected or pending.
    bool Connect(const GallwentConnectRequest& request);
    void CancelConnectionAttempt(int reason);
    bool Disconnect(int resultCode, const char* text);
    bool StartAutoReconnect(const ConnectionResultBase& result);
    bool IsValidRemoteName(const std::string& name) const;
    void GetNetworkStatusInfo(NetworkStatusInfo& info) const;

    // Registered window message that the manager posts to itself through the station.
    LRESULT OnSessionNotification(WPARAM wParam, LPARAM lParam);
    void OnVideoProgramMessage(int code, int value);

    bool SetUserCredentials(std::string_view stationName, std::string_view sipPassword,
                            std::string_view text, std::string_view authToken);
    std::string GetFleetText() const;

    // ---- for GallwentTestControl ----
    struct SentCommand {
        std::string text;
        int messageType = 0;
    };
    struct Disconnection {
        int resultCode = 0;
        std::string text;
        bool hadText = false;
    };
    struct State;  // everything the simulation keeps, behind one mutex
    State& GetState() { return *m_state; }
    GallwentLibraryThread& LibraryThread() { return *m_thread; }

    ~Gallwent();

private:
    Gallwent();

    std::unique_ptr<State> m_state;
    std::unique_ptr<GallwentLibraryThread> m_thread;
};

// Registered message number of the manager's session notifications.
namespace SessionNotificationInternals {
unsigned int getNotificationMessage();
}

// Reachability element handed to the fleet monitor.
class ReachabilityMonitor {
public:
    explicit ReachabilityMonitor(bool enabled) : m_enabled(enabled) {}
    virtual ~ReachabilityMonitor() = default;
    bool IsEnabled() const { return m_enabled; }

private:
    bool m_enabled;
};
