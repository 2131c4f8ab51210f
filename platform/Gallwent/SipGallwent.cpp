/*
 * Keeps the contact list, the status subscriptions and the session data of the SIP object. A
 * contact change copies the list out of the model, edits the copy and stores it back, and that
 * store notifies the observers. Subscriptions, signal events, PluriSence and TURN data sit behind
 * m_mutex, which is not held during a store into the model, so an observer may call back into this
 * class.
 */
#include "Gallwent/SipGallwent.h"

#include <algorithm>

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"

namespace {
// Compares the URI exactly, case included. The iterator belongs to the list passed in, so look up
// and edit the same copy.
SipContactList::iterator FindContact(SipContactList& list, const std::string& sipUri) {
    return std::find_if(list.begin(), list.end(),
                        [&](const SipContact& c) { return c.officialName == sipUri; });
}
}  // namespace

bool SipGallwent::ContactListAdd(const std::string& friendlyName, const std::string& sipUri, bool) {
    if (sipUri.empty()) {
        QX_LOG("%s", "ERROR: contact without a SIP URI refused.");
        return false;
    }
    SipContactList list = m_model.sipContactList.Get();
    auto it = FindContact(list, sipUri);
    if (it == list.end()) {
        SipContact contact;
        contact.friendlyName = friendlyName;
        contact.officialName = sipUri;
        contact.contactType = 1;
        list.push_back(contact);
    } else {
        // A known URI is renamed, not added twice; its presence, location and type stay as they
        // were.
        it->friendlyName = friendlyName;
    }
    m_model.sipContactList.Set(list);
    return true;
}

bool SipGallwent::ContactListErase(const std::string& sipUri) {
    SipContactList list = m_model.sipContactList.Get();
    auto it = FindContact(list, sipUri);
    if (it == list.end()) return false;
    list.erase(it);
    m_model.sipContactList.Set(list);
    return true;
}

bool SipGallwent::SubscribeToContactStatus(const std::string& sipUri) {
    SipContactList list = m_model.sipContactList.Get();
    if (FindContact(list, sipUri) == list.end()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second subscription to the same URI succeeds without a second entry, so one unsubscribe is
    // enough to end it.
    if (std::find(m_subscriptions.begin(), m_subscriptions.end(), sipUri) == m_subscriptions.end())
        m_subscriptions.push_back(sipUri);
    return true;
}

// Looks only at the subscriptions, so it also works for a contact already erased from the list.
bool SipGallwent::UnsubscribeFromContactStatus(const std::string& sipUri, bool) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find(m_subscriptions.begin(), m_subscriptions.end(), sipUri);
    if (it == m_subscriptions.end()) return false;
    m_subscriptions.erase(it);
    return true;
}

bool SipGallwent::IsSubscribed(const std::string& sipUri) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_subscriptions.begin(), m_subscriptions.end(), sipUri) !=
           m_subscriptions.end();
}

std::shared_ptr<PluriSenceSessionInfo> SipGallwent::GetPluriSenceSessionInfo() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pluriSenceInfo;
}

void SipGallwent::SetPluriSenceSessionInfo(std::shared_ptr<PluriSenceSessionInfo> info) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pluriSenceInfo = std::move(info);
}

bool SipGallwent::SendSignalEvent(int code, const std::string& archiveId) {
    // Asked before m_mutex is taken, so this object's lock is not held during the call.
    if (!Gallwent::Inst().IsConnected()) {
        QX_LOG("ERROR: signal event %d without a session.", code);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalEvents.push_back({code, archiveId});
    return true;
}

std::vector<SipGallwent::SignalEvent> SipGallwent::GetSentSignalEvents() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalEvents;
}

TurnServerInfo SipGallwent::GetTurnServerInfo() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_turn;
}

void SipGallwent::SetTurnServerInfo(const TurnServerInfo& info) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_turn = info;
}
