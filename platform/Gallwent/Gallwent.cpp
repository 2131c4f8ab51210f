/*
 * Holds the process-wide connection state behind one mutex and moves it through started, pending
 * and connected. Start must succeed before Connect or StartAutoReconnect can mark an attempt
 * pending; cancelling, disconnecting and shutting down clear that mark again. Calls that reach
 * beyond the state first change or copy what they need under the lock, then release it before
 * touching the registrar link, an observer or the library thread. Requests are also appended to
 * lists in the state, in some cases even when the call returns false.
 */
#include "Gallwent/Gallwent.h"

#include <algorithm>

#include "Anvelle/Logger.h"
#include "Gallwent/GallwentState.h"
#include "Gallwent/LibraryThread.h"
#include "Gallwent/RegistrarLink.h"

namespace {
std::mutex g_instanceMutex;  // guards g_instance
std::unique_ptr<Gallwent> g_instance;
}  // namespace

Gallwent::Gallwent() : m_state(new State), m_thread(new GallwentLibraryThread) {}

// Defined here because the unique_ptr members need State and GallwentLibraryThread as complete
// types to delete them. Members are destroyed in reverse order of declaration, so the thread
// object goes before the state.
Gallwent::~Gallwent() = default;

void Gallwent::Create() {
    (void)Inst();
}

// The check and the creation share one lock, so two threads making the first call get the same
// object. No code here resets the pointer, which keeps the returned reference usable after
// Shutdown.
Gallwent& Gallwent::Inst() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) g_instance.reset(new Gallwent);
    return *g_instance;
}

void Gallwent::Shutdown() {
    Gallwent& self = Inst();
    // The link is closed and the thread flushed before the state lock is taken, so a callback
    // running during the flush can still call methods that lock the state.
    GallwentRegistrarLink::Close();
    self.m_thread->Flush();
    // Declared outside the locked block so that, if this is the last reference, the callback
    // object's destructor runs after the mutex is released. The mutex is not recursive, so a
    // destructor calling back into Gallwent under the lock would deadlock.
    std::shared_ptr<CallbackObject> released;
    {
        std::lock_guard<std::mutex> lock(self.m_state->mutex);
        released = std::move(self.m_state->callbacks);
        self.m_state->handlers.clear();
        self.m_state->started = false;
        self.m_state->connected = false;
        self.m_state->pending = false;
        self.m_state->sessionRole = 0;
        self.m_state->fleetCallbacks = nullptr;
    }
}

void Gallwent::SetStartupText(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->startupText = text;
}

void Gallwent::SetStartupFlag(std::uint8_t flag) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->startupFlag = flag;
}

void Gallwent::SetStartupMode(int mode) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->startupMode = mode;
}

void Gallwent::SetClientVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->clientVersion = version;
}

// Both refusals come before the first assignment, so a failed call leaves an earlier start
// untouched. A repeated successful call replaces the callback object and fleetCallbacks. The int
// is ignored.
bool Gallwent::Start(std::shared_ptr<CallbackObject> callbacks, int,
                     Hobrin::Fms2PostDataCallbacks* fleetCallbacks) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!callbacks) {
        QX_LOG("%s", "ERROR: no callback object; not started.");
        return false;
    }
    if (!m_state->startAllowed) {
        QX_LOG("%s", "ERROR: the connection manager could not be started.");
        return false;
    }
    m_state->callbacks = std::move(callbacks);
    m_state->fleetCallbacks = fleetCallbacks;
    m_state->started = true;
    return true;
}

bool Gallwent::IsStarted() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->started;
}

void Gallwent::RegisterMessageHandler(const std::string& name, MessageHandler handler) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->handlers[name] = std::move(handler);
}

bool Gallwent::SendCommand(std::string_view text, int messageType) {
    SentCommand command{std::string(text), messageType};
    std::function<void(const SentCommand&)> observer;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (text.empty() || !m_state->commandsAccepted) {
            QX_LOG("ERROR: robot command not taken (%zu bytes, link %s).", text.size(),
                   m_state->commandsAccepted ? "up" : "down");
            return false;
        }
        // Text and time are appended under the same lock, so entry i of sentAt belongs to entry i
        // of sent.
        m_state->sent.push_back(command);
        m_state->sentAt.push_back(std::chrono::steady_clock::now());
        // The observer is copied here and called after unlocking, so it may itself use Gallwent,
        // and replacing it meanwhile does not disturb this call.
        observer = m_state->commandObserver;
    }
    m_state->commandSent.notify_all();
    if (observer) observer(command);
    if (GallwentRegistrarLink::Configured())
        GallwentRegistrarLink::SendLine(command.text, messageType);
    return true;
}

bool Gallwent::IsConnected() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->connected;
}

bool Gallwent::IsConnectionPending() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->pending;
}

int Gallwent::GetSessionRole() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->sessionRole;
}

std::string Gallwent::GetConnectedEndpointName() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Connect stores the endpoint name while the attempt is still pending; checking connected
    // withholds it until the session exists and after it ends.
    return m_state->connected ? m_state->endpointName : std::string();
}

std::string Gallwent::GetConnectionDescription() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->connectionDescription;
}

bool Gallwent::Connect(const GallwentConnectRequest& request) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // The test and the setting of pending below happen under one lock, so of two simultaneous
        // calls only one gets through and the other returns false.
        if (!m_state->started || m_state->connected || m_state->pending) {
            QX_LOG("ERROR: cannot connect to %s (started %d, connected %d, pending %d).",
                   request.officialName.c_str(), m_state->started, m_state->connected,
                   m_state->pending);
            return false;
        }
        m_state->connectRequests.push_back(request);
        m_state->pending = true;
        m_state->endpointName = request.officialName;
        m_state->requesterWindow = request.ownerWindow;
        m_state->attemptSipUri = request.officialName;
        m_state->attemptDisplayName = request.friendlyName;
    }
    if (GallwentRegistrarLink::Configured()) GallwentRegistrarLink::Connect(request.officialName);
    return true;
}

// The reason is recorded even when no attempt is pending, but then no callback follows. Otherwise
// the reason becomes the result code, and the names and window stored by the attempt are copied
// into the result before unlocking, so a later Connect cannot alter it.
void Gallwent::CancelConnectionAttempt(int reason) {
    std::shared_ptr<CallbackObject> callbacks;
    OutboundConnectionResult result;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->cancelledAttempts.push_back(reason);
        if (!m_state->pending) return;
        m_state->pending = false;
        callbacks = m_state->callbacks;
        result.resultCode = reason;
        result.remoteName = m_state->endpointName;
        result.requesterWindow = m_state->requesterWindow;
        result.sipUri = m_state->attemptSipUri;
        result.displayName = m_state->attemptDisplayName;
    }
    // The attempt ends as cancelled: its outcome arrives like any other.
    if (callbacks)
        m_thread->Post([callbacks, result] { callbacks->onOutboundConnectionResult(result); });
}

bool Gallwent::Disconnect(int resultCode, const char* text) {
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Recorded before the check, so a call without a session still leaves an entry although it
        // returns false. A null text is stored as "" with hadText false, which tells it apart from
        // an empty text passed on purpose.
        m_state->disconnections.push_back({resultCode, text ? text : "", text != nullptr});
        if (!m_state->connected && !m_state->pending) return false;
        m_state->connected = false;
        m_state->pending = false;
        m_state->sessionRole = 0;
    }
    if (GallwentRegistrarLink::Configured()) GallwentRegistrarLink::Disconnect(resultCode);
    return true;
}

// The result code is recorded first, whatever the decision. An attempt then needs a started
// manager, permission from both the result and the state, and no connection or attempt under way.
bool Gallwent::StartAutoReconnect(const ConnectionResultBase& result) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->autoReconnects.push_back(result.resultCode);
    if (!m_state->started || !result.autoReconnect || !m_state->autoReconnectAllowed ||
        m_state->connected || m_state->pending)
        return false;
    m_state->pending = true;
    m_state->endpointName = result.remoteName;
    return true;
}

// Accepts 1 to 256 bytes without control characters: a tab (0x09) or DEL (0x7f) fails, a space
// (0x20) passes. Taking unsigned char matters, because a UTF-8 byte such as 0xC3 would be negative
// as a signed char and fail the lower bound.
bool Gallwent::IsValidRemoteName(const std::string& name) const {
    if (name.empty() || name.size() > 256) return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return c >= 0x20 && c != 0x7f; });
}

void Gallwent::GetNetworkStatusInfo(NetworkStatusInfo& info) const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    info = m_state->networkStatus;
}

LRESULT Gallwent::OnSessionNotification(WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->sessionNotifications.emplace_back(wParam, lParam);
    return 0;
}

void Gallwent::OnVideoProgramMessage(int code, int value) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->videoProgramMessages.emplace_back(code, value);
}

bool Gallwent::SetUserCredentials(std::string_view stationName, std::string_view sipPassword,
                                  std::string_view text, std::string_view authToken) {
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (stationName.empty()) {
            QX_LOG("%s", "ERROR: credentials without a station name refused.");
            return false;
        }
        m_state->credentials.push_back({std::string(stationName), std::string(sipPassword),
                                        std::string(text), std::string(authToken)});
        // Copied under the lock to decide on registration afterwards. Before Start the credentials
        // are only stored, and the call still returns true.
        started = m_state->started;
    }
    // The running manager registers with the credentials it is given.
    if (started && GallwentRegistrarLink::Configured())
        GallwentRegistrarLink::Register(std::string(stationName));
    return true;
}

std::string Gallwent::GetFleetText() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->fleetText;
}

unsigned int SessionNotificationInternals::getNotificationMessage() {
    // A registered window message lies in 0xC000..0xFFFF; this one stays fixed per process.
    return 0xC0DE;
}
