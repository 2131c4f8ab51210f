#pragma once
// The shared SIP object of the connection manager. Its model publishes the SIP state, the
// registration values, the user settings and the contact list as observable values: the
// station's observers attach to them and are notified, on the thread that changed the
// value, after every store.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Anvelle/Subject.h"
#include "Gallwent/GallwentRecords.h"

// One observable value of the model: Get copies under the value's own lock; Set stores,
// releases the lock, then notifies (also when the value did not change).
template <class T>
class GallwentModelValue : public Subject {
public:
    explicit GallwentModelValue(T initial = T()) : m_value(std::move(initial)) {}
    T Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    void Set(const T& value) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_value = value;
        }
        Notify();
    }

private:
    mutable std::mutex m_mutex;  // guards m_value; any thread
    T m_value;
};

class SipGallwent {
public:
    struct Model {
        GallwentModelValue<int> sipState{0};
        GallwentModelValue<bool> registrationStatus{false};
        GallwentModelValue<unsigned int> registrationResponseCode{0};
        GallwentModelValue<bool> registrationReply{false};
        GallwentModelValue<bool> loggingOut{false};
        GallwentModelValue<std::shared_ptr<SipUserSettings>> sipUserSettings;
        GallwentModelValue<SipContactList> sipContactList;
        GallwentModelValue<NetworkStatusInfo> networkStatus;
    };
    Model m_model;

    // Contact-list changes; each notifies the contact-list observers. False when the URI is
    // empty (add) or not in the list (erase, subscribe, unsubscribe).
    bool ContactListAdd(const std::string& friendlyName, const std::string& sipUri, bool flag);
    bool ContactListErase(const std::string& sipUri);
    bool SubscribeToContactStatus(const std::string& sipUri);
    bool UnsubscribeFromContactStatus(const std::string& sipUri, bool flag);
    bool IsSubscribed(const std::string& sipUri) const;

    // Multi-party information of the current session; empty when there is none.
    std::shared_ptr<PluriSenceSessionInfo> GetPluriSenceSessionInfo() const;
    void SetPluriSenceSessionInfo(std::shared_ptr<PluriSenceSessionInfo> info);

    // A signalling event of the session (code, archive id); false without a session.
    bool SendSignalEvent(int code, const std::string& archiveId);
    struct SignalEvent {
        int code = 0;
        std::string archiveId;
    };
    std::vector<SignalEvent> GetSentSignalEvents() const;

    TurnServerInfo GetTurnServerInfo() const;
    void SetTurnServerInfo(const TurnServerInfo& info);

private:
    mutable std::mutex m_mutex;  // guards the members below; any thread
    std::vector<std::string> m_subscriptions;
    std::shared_ptr<PluriSenceSessionInfo> m_pluriSenceInfo;
    std::vector<SignalEvent> m_signalEvents;
    TurnServerInfo m_turn;
};
