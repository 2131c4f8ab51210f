/*
 * Holds the station's copy of the SIP contact list and keeps the web page in step with it.
 * Observers on the SIP model post lists and registration changes to this window, whose handlers
 * update m_contacts and a list state that decides which message the page shows. Presence changes
 * are collected and sent to the page by a timer. Reaching LIST_READY adds the locally stored
 * endpoints and then tries the pending connection. Observers are attached by a message posted
 * during creation, after the first page set-up.
 */
#include "apps/Wardmere/Contacts/ContactListWindow.h"

#include <json/json.h>

#include <algorithm>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Anvelle/QuellinResultCodeUtils.h"
#include "Anvelle/StringUtils.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxInfoUtil.h"
#include "Cindral/QXHMsg.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/Commands/SessionStartCommand.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/Core/ConnectionMessageIds.h"
#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/RobotControl/SipObservers.h"
#include "os/LoggableUrl.h"
#include "os/Text.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/portable/lib/Anvelle/FromString.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

// A missing entry reads as an empty string, which callers treat as not set.
std::string ContactListWindow::MainIniText(const std::string& section, const std::string& key) {
    std::string value;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), section, key, &value, std::string(),
                        1024);
    return value;
}

std::shared_ptr<SipGallwent> ContactListWindow::SipObject() const {
    // Null when the window was made without a SIP side, so callers test the result.
    return m_sip ? m_sip->GetSipGallwent() : nullptr;
}

// ---- observers ----
// Made as Attached<...>: watching for their whole life, they keep the SIP object alive.

class ContactListWindow::ContactListObserver : public SipContactListObserver {
public:
    ContactListObserver(std::shared_ptr<SipGallwent> sip, HWND parent)
        : SipContactListObserver(std::move(sip)), m_parentWnd(parent) {}
    void Update(Subject* pSubject) override {
        // Besides null pointers, this reports a notification from any subject other than the
        // contact list, which this observer does not expect.
        if (!QXH_VERIFY(pSubject && m_spSipGallwent.get() &&
                        (pSubject == &m_spSipGallwent->m_model.sipContactList)))
            return;
        if (!QXH_VERIFY(IsWindow(m_parentWnd))) return;
        // The list is copied because the message is handled later, when the model may have moved
        // on. m_contacts is not touched here; OnContactList takes the copy and does the replacing.
        auto pSipContactList =
            std::make_unique<SipContactList>(m_spSipGallwent->m_model.sipContactList.Get());
        const bool postResult = MessagePayloads::Process().Post<SipContactList, int>(
            m_parentWnd, WM_CONTACT_LIST, std::move(pSipContactList), nullptr);
        QXH_VERIFY(postResult);
    }

private:
    HWND m_parentWnd;
};

class ContactListWindow::RegistrationObserver : public SipRegistrationObserver {
public:
    RegistrationObserver(std::shared_ptr<SipGallwent> sip, HWND parent)
        : SipRegistrationObserver(std::move(sip)), m_parentWnd(parent) {}
    void Update(Subject* pSubject) override {
        if (!QXH_VERIFY(pSubject && m_spSipGallwent.get())) return;
        // Other subjects are ignored without a report, unlike in the contact list observer.
        if (pSubject != &m_spSipGallwent->m_model.registrationStatus) return;
        const bool registered = m_spSipGallwent->m_model.registrationStatus.Get();
        // A bool fits into wParam, so this message needs no payload token.
        const BOOL postResult =
            ::PostMessage(m_parentWnd, WM_CONTACT_REGISTRATION, registered ? 1 : 0, 0);
        QXH_VERIFY(postResult);
    }

private:
    HWND m_parentWnd;
};

// ---- construction ----

BEGIN_MESSAGE_MAP(ContactListWindow, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(WM_CONTACT_CONNECT_FAILURE, &ContactListWindow::OnConnectFailureMessage)
ON_MESSAGE(WM_CONTACT_CHANGED, &ContactListWindow::OnContactChanged)
ON_MESSAGE(WM_CONTACT_LIST, &ContactListWindow::OnContactList)
ON_MESSAGE(WM_CONTACT_REGISTRATION, &ContactListWindow::OnRegistrationChanged)
ON_MESSAGE(WM_CONTACT_MAKE_OBSERVERS, &ContactListWindow::OnMakeObservers)
END_MESSAGE_MAP()

ContactListWindow::ContactListWindow(GallwentSip* sip, Dependencies dependencies)
    : m_sip(sip), m_deps(std::move(dependencies)), m_localContacts(m_deps.localContactsFile) {
    // Whatever the caller left empty falls back to the process-wide object; a page or preferences
    // passed in are used as they are. m_localContacts was built from m_deps, not from the
    // moved-from parameter, so m_deps has to be declared before it.
    if (!m_deps.page) m_deps.page = ContactListPage::Primary();
    if (!m_deps.systemPreferences) m_deps.systemPreferences = GetSystemPreferences();
    if (!m_deps.userPreferences) m_deps.userPreferences = GetUserPreferences();
}

ContactListWindow::~ContactListWindow() {
    DestroyRobotConnectWindow();
    // The observers hold this window's handle and check or post to it in Update, so they must be
    // gone before DestroyWindow makes it invalid.
    m_pContactListObserver.reset();  // detach before the window goes
    m_pRegistrationObserver.reset();
    if (m_hWnd) DestroyWindow();
}

ContactListWindow* ContactListWindowFactory::CreateContactListWindow(
    CWnd* parent, const RECT& rect, ContactListWindow::Dependencies dependencies) {
    GallwentSip* pConnMgrSip = GallwentProxy::Inst().GetConnMgrSip();
    if (!QXH_VERIFY(pConnMgrSip)) return nullptr;
    auto window = std::make_unique<ContactListWindow>(pConnMgrSip, std::move(dependencies));
    // On failure the unique_ptr frees the object and the caller gets null. On success release()
    // below hands ownership to the caller.
    if (!window->Create(nullptr, "Contact List Window", WS_CHILD, rect, parent,
                        ContactListWindow::IDD_CONTACT_LIST_WINDOW)) {
        QxhVerifyFail(
            "pContactListWindow->Create( AfxRegisterWndClass( NULL ), \"Contact List Window\", WINDOW_SYTLE, "
            "windowRect, pParentWnd, IDD_CONTACT_LIST_WINDOW ) == TRUE",
            __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    return window.release();
}

int ContactListWindow::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    QX_LOG("PowerUser=%u", AlwaysShowRobotAdd() ? 1u : 0u);
    // Shown before the page check and the observers, so the user sees a waiting text until the
    // first list or state change replaces it.
    SetStatusMessage("Please wait while we retrieve your list...", false);
    LoadMyConnectionsPage();
    m_deps.page->RunScript(std::string("setLiveChatEnabled(") +
                           (g_stationConfig.AllowLiveHelp() ? "true" : "false") + ");");
    // Posted rather than called, so the observers attach only after creation has finished and the
    // window can receive what they post.
    PostMessage(WM_CONTACT_MAKE_OBSERVERS, 0, 0);
    return 0;
}

LRESULT ContactListWindow::OnMakeObservers(WPARAM, LPARAM) {
    const auto sipObject = SipObject();
    // A repeated message leaves the existing observer in place and reports it, so the list is not
    // observed twice.
    if (QXH_VERIFY(m_pContactListObserver == nullptr)) {
        m_pContactListObserver = std::make_unique<Attached<ContactListObserver>>(sipObject, m_hWnd);
        // Subscribing after the observer exists means the first list the subscription brings is
        // not missed.
        if (QXH_VERIFY(m_pContactListObserver)) m_sip->SubscribeToSipContactList();
    }
    if (QXH_VERIFY(m_pRegistrationObserver == nullptr)) {
        m_pRegistrationObserver =
            std::make_unique<Attached<RegistrationObserver>>(sipObject, m_hWnd);
        QXH_VERIFY(m_pRegistrationObserver);
    }
    // Presence changes reach the page at this 500 ms beat, not one by one.
    SetTimer(kStatusTimer, 500, nullptr);
    // The list may have arrived before the observer attached: take the current one now.
    if (sipObject && !sipObject->m_model.sipContactList.Get().empty() && m_pContactListObserver)
        m_pContactListObserver->Update(&sipObject->m_model.sipContactList);
    return 0;
}

void ContactListWindow::OnDestroy() {
    QX_LOG("%s", "Enter. ");
    CWnd::OnDestroy();
    KillTimer(kStatusTimer);
    KillTimer(kPostAuthRetryTimer);
    // An attempt still under way would outlive the window that shows its progress, so it is
    // cancelled. An established session is not touched.
    if (Gallwent::Inst().IsConnectionPending()) Gallwent::Inst().CancelConnectionAttempt(15);
    QX_LOG("%s", "Return. ");
}

void ContactListWindow::OnTimer(UINT_PTR id) {
    if (id == kStatusTimer) {
        if (m_statusUpdatesPending) JavaScriptContactListUpdate();
    } else if (id == kPostAuthRetryTimer) {
        // Windows timers repeat until killed; this makes the retry happen once. The flag has to be
        // set before the call, since it is what lets the second pass execute the command without a
        // match.
        KillTimer(kPostAuthRetryTimer);
        m_postAuthRetryDone = true;
        RunPostAuthenticationCommand();
    } else {
        CWnd::OnTimer(id);
    }
}

bool ContactListWindow::AlwaysShowRobotAdd() const {
    return m_deps.systemPreferences && m_deps.systemPreferences->GetAlwaysShowRobotAdd();
}

void ContactListWindow::LoadMyConnectionsPage() {
    const std::string current = m_deps.page->CurrentUrl();
    // With no address there is no page to navigate.
    if (current.empty()) return;  // no main browser yet
    const std::string target =
        "https://" + NetworkEnvironment::Inst().GetConfig().GetHost(6, 0) + "/index.html#!/robots";
    QX_LOG("Current location is %s, proceeding to %s\n", os::LoggableUrl(current).c_str(),
           os::LoggableUrl(target).c_str());
    // A substring test, so an address that continues after "#!/robots" also counts as being there
    // and is not reloaded.
    if (current.find(target) == std::string::npos) m_deps.page->LoadUrl(target);
}

// ---- the list ----

LRESULT ContactListWindow::OnContactList(WPARAM wParam, LPARAM lParam) {
    // The payload is taken by its token, which passes ownership here. The second one was posted as
    // null and is taken as well, so neither half of the message is left behind.
    auto pSipContactList = MessagePayloads::Process().Take<SipContactList>(WM_CONTACT_LIST, wParam);
    MessagePayloads::Process().Take<int>(WM_CONTACT_LIST, lParam);
    if (!QXH_VERIFY(pSipContactList)) return 0;
    const bool changed = ReplaceContactList(*pSipContactList);
    pSipContactList.reset();
    // The page gets the contacts before the state changes, because reaching LIST_READY may start a
    // connection straight away.
    if (changed) JavaScriptInitContactList();
    if (m_contacts.empty()) {
        SetListState(LIST_EMPTY);
    } else if (m_listState != LIST_NOT_REGISTERED) {
        SetListState(LIST_READY);
        // An unchanged list could not give a different look-up result, so the command is tried
        // only after a real change.
        if (changed) RunPostAuthenticationCommand();
    }
    return 0;
}

bool ContactListWindow::ReplaceContactList(const SipContactList& list) {
    // Lists are equal when they have the same size and each contact is stored with the same
    // friendly name and features. Presence and user agent are left out, so a list differing only
    // in those returns false and keeps the stored values; OnContactChanged handles them.
    if (list.size() == m_contacts.size()) {
        const bool same = std::all_of(list.begin(), list.end(), [&](const SipContact& c) {
            const auto it = m_contacts.find(c.officialName);
            return it != m_contacts.end() && it->second.friendlyName == c.friendlyName &&
                   it->second.features == c.features;
        });
        if (same) return false;
    }
    m_contacts.clear();
    for (const SipContact& c : list)
        m_contacts.emplace(c.officialName, c);  // the first of a name stays
    return true;
}

bool ContactListWindow::IsInteropUri(const std::string& officialName) {
    // The match is exact in case and may be anywhere in the name.
    return officialName.size() > 8 && officialName.find("@interop.") != std::string::npos;
}

std::string ContactListWindow::StatusText(const SipContact& contact) {
    // Interop addresses know only two states: presence 3 or 4 gives "busy", everything else
    // "private-only", even 2, which is "offline" for an ordinary contact. Values outside 1 to 4
    // read as "initializing" for the others.
    if (IsInteropUri(contact.officialName))
        return contact.presence == 3 || contact.presence == 4 ? "busy" : "private-only";
    switch (contact.presence) {
        case 1:
            return "active";
        case 2:
            return "offline";
        case 3:
            return "busy";
        case 4:
            return "plurisence";
        default:
            return "initializing";
    }
}

bool ContactListWindow::IsLocalContact(const SipContact& contact) {
    const bool isSuperUserType = contact.contactType == 1;
    const auto& pairs = m_localContacts.Pairs();
    // The stored pairs are keyed by friendly name with the address as value, and both must match
    // exactly. The contact type and the store should agree; a difference is reported, and either
    // sign alone is enough to count as local.
    const auto it = pairs.find(contact.friendlyName);
    const bool matchFoundOnLocalList = it != pairs.end() && it->second == contact.officialName;
    QXH_VERIFY(isSuperUserType == matchFoundOnLocalList);
    return isSuperUserType || matchFoundOnLocalList;
}

void ContactListWindow::JavaScriptInitContactList() {
    Json::Value contacts(Json::objectValue);
    const bool powerUser = AlwaysShowRobotAdd();
    for (const auto& [officialName, c] : m_contacts) {
        Json::Value entry(Json::objectValue);
        entry["name"] = c.friendlyName;
        entry["status"] = StatusText(c);
        // Type 2 alone is shown as "FMS"; every other type becomes "SUPERUSER".
        entry["contacttype"] = c.contactType == 2 ? "FMS" : "SUPERUSER";
        entry["sipUri"] = c.officialName;
        // Removal is offered only to users who may edit the list, and only for entries of the
        // local store, which RemoveEndpoint can take out.
        entry["deleteable"] = powerUser && IsLocalContact(c);
        // An interop contact without a subtype of its own is given 2450; one that has a subtype
        // keeps it.
        entry["hwsubtype"] =
            (c.hwSubtype == 0 && IsInteropUri(c.officialName)) ? 2450 : c.hwSubtype;
        entry["lastConnection"] = MainIniText("LastConnection", c.friendlyName);
        entry["allowPluriSence"] = ContactListUtils::AllowsPluriSence(c.features);
        entry["defaultSortOrderIdx"] = 0;
        entry["locationId"] = static_cast<Json::Int64>(c.locationId);
        entry["demoUnit"] = c.demoUnit;
        contacts[c.friendlyName] = entry;
    }
    // With no contacts there is no event; the empty list is announced by the LIST_EMPTY message
    // instead.
    if (contacts.empty()) return;
    QX_LOG("Sending %zu contacts to JS.", m_contacts.size());
    m_deps.page->RaiseEvent("/connections/addEndpoints", contacts);
}

LRESULT ContactListWindow::OnContactChanged(WPARAM wParam, LPARAM) {
    auto pContactCopy = MessagePayloads::Process().Take<SipContact>(WM_CONTACT_CHANGED, wParam);
    if (!QXH_VERIFY(pContactCopy)) return 0;
    for (auto& [officialName, stored] : m_contacts) {
        // The key is compared without regard to case, so the change finds its entry even if the
        // address is written differently. A contact no longer in the list is ignored.
        if (!os::EqualsNoCase(officialName, pContactCopy->officialName)) continue;
        bool changed = false;
        if (stored.presence != pContactCopy->presence) {
            stored.presence = pContactCopy->presence;
            changed = true;
        }
        // An empty user agent does not erase a known one. A new one is stored without notifying
        // the page, since status updates carry only name and status.
        if (!pContactCopy->userAgent.empty() && stored.userAgent != pContactCopy->userAgent)
            stored.userAgent = pContactCopy->userAgent;
        if (changed) {
            // Keyed by official name, so several changes between two timer beats collapse into the
            // latest: presence 1, then 3, then 2 within 500 ms sends just "offline".
            m_pendingStatusUpdates[officialName] = stored;
            m_statusUpdatesPending = true;
        }
        break;
    }
    return 0;
}

void ContactListWindow::JavaScriptContactListUpdate() {
    Json::Value updates(Json::objectValue);
    for (const auto& [officialName, c] : m_pendingStatusUpdates) {
        // The list may have been replaced since the change was queued; updates for contacts that
        // are gone are dropped.
        if (!m_contacts.count(officialName)) continue;
        Json::Value entry(Json::objectValue);
        entry["name"] = c.friendlyName;
        entry["status"] = StatusText(c);
        updates[c.friendlyName] = entry;
        QX_LOG("Updating %s status to %s", c.friendlyName.c_str(), StatusText(c).c_str());
        // Presence 0 and 5 also end the contact's subscription, after its status has been put into
        // the update.
        if (c.presence == 0 || c.presence == 5) {
            QX_LOG("Unsubscribing %s", officialName.c_str());
            ContactListUtils::UnsubscribeFromContactStatus(officialName);
        }
    }
    if (!updates.empty()) m_deps.page->RaiseEvent("/connections/updateEndpointStatus", updates);
    // Queue and flag are reset together, so the next timer beat does nothing until another change
    // arrives.
    m_pendingStatusUpdates.clear();
    m_statusUpdatesPending = false;
}

LRESULT ContactListWindow::OnRegistrationChanged(WPARAM wParam, LPARAM) {
    // Registration only moves between ready and not registered. An empty or not yet loaded list
    // keeps its state, because being registered does not make contacts available.
    if (m_listState == LIST_READY && wParam == 0)
        SetListState(LIST_NOT_REGISTERED);
    else if (m_listState == LIST_NOT_REGISTERED && wParam == 1)
        SetListState(LIST_READY);
    return 0;
}

bool ContactListWindow::SetListState(unsigned state) {
    // Repeating a state does nothing. This also ends a cycle: LIST_READY loads the local
    // endpoints, which notifies the observer, which posts the list again, and OnContactList then
    // asks for LIST_READY a second time.
    if (state == m_listState) return true;
    // Stored before the switch because ConnectPendingRequest refuses to run unless m_listState is
    // already LIST_READY.
    m_listState = state;
    QX_LOG("ContactListWindow::SetListState(%u)", state);
    const std::string support =
        "If this message persists, please contact Technical Support at:\r\n" +
        QxInfoUtil::getTechSupportPhoneNumber();
    std::string text;
    bool retry = false;
    switch (state) {
        case LIST_EMPTY:
            text = "There are no available connections at this time.\r\nPlease try again later. " +
                   support;
            retry = true;
            break;
        case LIST_NOT_REGISTERED:
            text =
                "You are not connected to the " + QxInfoUtil::getCompanyName(false) +
                " network.\r\n" +
                "Please verify your connection to the internet and/or network security settings.\r\n\r\n" +
                support;
            retry = true;
            break;
        case LIST_READY:
            // Local endpoints are handed to the SIP side before the pending connection is tried.
            LoadLocalEndpoints();
            ConnectPendingRequest();
            break;
        default:
            QX_LOG("%s", "Contact list state undefined.");
            break;
    }
    // LIST_READY sets no text and no retry, so this wipes the earlier message and hides the
    // button.
    return SetStatusMessage(text, retry);
}

bool ContactListWindow::SetStatusMessage(const std::string& text, bool showRetry) {
    std::string html = text;
    // The pair must be replaced before the single "\n"; the other way round, "a\r\nb" would keep a
    // stray "\r" in front of the break.
    StringUtils::GlobalReplace(html, "\r\n", "<br />");
    StringUtils::GlobalReplace(html, "\n", "<br />");
    // The texts carry installation settings (company name, phone number): one escaped literal.
    if (!m_deps.page->RunScript("setContactListStatusMessage(" + JsLiteral(html) + ");"))
        return false;
    return m_deps.page->RunScript(std::string("showConnectionRetryButton(") +
                                  (showRetry ? "true" : "false") + ")");
}

void ContactListWindow::LoadLocalEndpoints() {
    bool loadedAny = false;
    m_localContacts.Load(loadedAny);
    // With nothing stored there is nothing to add, and the observers are not notified.
    if (!loadedAny) return;
    for (const auto& [name, uri] : m_localContacts.Pairs()) {
        // An entry counts as present if either its name or its address is known, the same rule as
        // the duplicate test for new entries. This avoids adding a contact the SIP side already
        // delivered.
        const bool present =
            std::any_of(m_contacts.begin(), m_contacts.end(), [&](const auto& entry) {
                return os::EqualsNoCase(entry.second.friendlyName, name) ||
                       os::EqualsNoCase(entry.second.officialName, uri);
            });
        if (!present) ContactListUtils::AddContactToSip(name, uri, false);
    }
    const auto sipObject = SipObject();
    // The additions went to the SIP side, not to m_contacts. Notifying makes the observer post the
    // model's list, and the endpoints reach the page through OnContactList.
    if (QXH_VERIFY(sipObject.get())) sipObject->m_model.sipContactList.Notify();
}

bool ContactListWindow::SubscribeToContactStatus(const std::string& sipUri) {
    // Goes through the current SIP side of GallwentProxy rather than m_sip, and returns false when
    // there is none.
    return ContactListUtils::SubscribeToContactStatus(sipUri);
}
