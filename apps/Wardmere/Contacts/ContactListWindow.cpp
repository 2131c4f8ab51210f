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
#include "shared/lib/Brisolt/IniUtils.h"
#include "shared/portable/lib/Anvelle/FromString.h"
#include "shared/portable/lib/Anvelle/QxhVerify.h"

namespace {
bool EqualNoCase(const std::string& a, const std::string& b) {
    return StringUtils::ConvertCase(a, false) == StringUtils::ConvertCase(b, false);
}

std::string MainIniText(const std::string& section, const std::string& key) {
    std::string value;
    IniUtils::ReadValue(IniUtils::IniFile::GetVIXAIniPath(), section, key, &value, std::string(),
                        1024);
    return value;
}

std::shared_ptr<SipGallwent> SipObjectOf(GallwentSip* sip) {
    return sip ? sip->GetSipGallwent() : nullptr;
}
}  // namespace

// ---- observers ----
// To be rebased on the shared SIP observer bases (SipContactListObserver,
// SipRegistrationObserver): they attach for their whole life and keep the SIP object alive.

class ContactListWindow::ContactListObserver : public SipContactListObserver {
public:
    ContactListObserver(std::shared_ptr<SipGallwent> sip, HWND parent)
        : SipContactListObserver(std::move(sip)), m_parentWnd(parent) {}
    void Update(Subject* pSubject) override {
        if (!QXH_VERIFY(pSubject && m_spSipGallwent.get() &&
                        (pSubject == &m_spSipGallwent->m_model.sipContactList)))
            return;
        if (!QXH_VERIFY(IsWindow(m_parentWnd))) return;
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
        if (pSubject != &m_spSipGallwent->m_model.registrationStatus) return;
        const bool registered = m_spSipGallwent->m_model.registrationStatus.Get();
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
    if (!m_deps.page) m_deps.page = ContactListPage::Primary();
    if (!m_deps.systemPreferences) m_deps.systemPreferences = GetSystemPreferences();
    if (!m_deps.userPreferences) m_deps.userPreferences = GetUserPreferences();
}

ContactListWindow::~ContactListWindow() {
    DestroyRobotConnectWindow();
    m_pContactListObserver.reset();  // detach before the window goes
    m_pRegistrationObserver.reset();
    if (m_hWnd) DestroyWindow();
}

ContactListWindow* ContactListWindowFactory::CreateContactListWindow(
    CWnd* parent, const RECT& rect, ContactListWindow::Dependencies dependencies) {
    GallwentSip* pConnMgrSip = GallwentProxy::Inst().GetConnMgrSip();
    if (!QXH_VERIFY(pConnMgrSip)) return nullptr;
    auto window = std::make_unique<ContactListWindow>(pConnMgrSip, std::move(dependencies));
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
    SetStatusMessage("Please wait while we retrieve your list...", false);
    LoadMyConnectionsPage();
    m_deps.page->RunScript(std::string("setLiveChatEnabled(") +
                           (g_stationConfig.AllowLiveHelp() ? "true" : "false") + ");");
    PostMessage(WM_CONTACT_MAKE_OBSERVERS, 0, 0);
    return 0;
}

LRESULT ContactListWindow::OnMakeObservers(WPARAM, LPARAM) {
    const auto sipObject = SipObjectOf(m_sip);
    if (QXH_VERIFY(m_pContactListObserver == nullptr)) {
        m_pContactListObserver = std::make_unique<ContactListObserver>(sipObject, m_hWnd);
        if (QXH_VERIFY(m_pContactListObserver)) m_sip->SubscribeToSipContactList();
    }
    if (QXH_VERIFY(m_pRegistrationObserver == nullptr)) {
        m_pRegistrationObserver = std::make_unique<RegistrationObserver>(sipObject, m_hWnd);
        QXH_VERIFY(m_pRegistrationObserver);
    }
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
    if (Gallwent::Inst().IsConnectionPending()) Gallwent::Inst().CancelConnectionAttempt(15);
    QX_LOG("%s", "Return. ");
}

void ContactListWindow::OnTimer(UINT_PTR id) {
    if (id == kStatusTimer) {
        if (m_statusUpdatesPending) JavaScriptContactListUpdate();
    } else if (id == kPostAuthRetryTimer) {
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
    if (current.empty()) return;  // no main browser yet
    const std::string target =
        "https://" + NetworkEnvironment::Inst().GetConfig().GetHost(6, 0) + "/index.html#!/robots";
    QX_LOG("Current location is %s, proceeding to %s\n", os::LoggableUrl(current).c_str(),
           os::LoggableUrl(target).c_str());
    if (current.find(target) == std::string::npos) m_deps.page->LoadUrl(target);
}

// ---- the list ----

LRESULT ContactListWindow::OnContactList(WPARAM wParam, LPARAM lParam) {
    auto pSipContactList = MessagePayloads::Process().Take<SipContactList>(WM_CONTACT_LIST, wParam);
    MessagePayloads::Process().Take<int>(WM_CONTACT_LIST, lParam);
    if (!QXH_VERIFY(pSipContactList)) return 0;
    const bool changed = ReplaceContactList(*pSipContactList);
    pSipContactList.reset();
    if (changed) JavaScriptInitContactList();
    if (m_contacts.empty()) {
        SetListState(LIST_EMPTY);
    } else if (m_listState != LIST_NOT_REGISTERED) {
        SetListState(LIST_READY);
        if (changed) RunPostAuthenticationCommand();
    }
    return 0;
}

bool ContactListWindow::ReplaceContactList(const SipContactList& list) {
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
    return officialName.size() > 8 && officialName.find("@interop.") != std::string::npos;
}

std::string ContactListWindow::StatusText(const SipContact& contact) {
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
        entry["contacttype"] = c.contactType == 2 ? "FMS" : "SUPERUSER";
        entry["sipUri"] = c.officialName;
        entry["deleteable"] = powerUser && IsLocalContact(c);
        entry["hwsubtype"] =
            (c.hwSubtype == 0 && IsInteropUri(c.officialName)) ? 2450 : c.hwSubtype;
        entry["lastConnection"] = MainIniText("LastConnection", c.friendlyName);
        entry["allowPluriSence"] = ContactListUtils::AllowsPluriSence(c.features);
        entry["defaultSortOrderIdx"] = 0;
        entry["locationId"] = static_cast<Json::Int64>(c.locationId);
        entry["demoUnit"] = c.demoUnit;
        contacts[c.friendlyName] = entry;
    }
    if (contacts.empty()) return;
    QX_LOG("Sending %zu contacts to JS.", m_contacts.size());
    m_deps.page->RaiseEvent("/connections/addEndpoints", contacts);
}

LRESULT ContactListWindow::OnContactChanged(WPARAM wParam, LPARAM) {
    auto pContactCopy = MessagePayloads::Process().Take<SipContact>(WM_CONTACT_CHANGED, wParam);
    if (!QXH_VERIFY(pContactCopy)) return 0;
    for (auto& [officialName, stored] : m_contacts) {
        if (!EqualNoCase(officialName, pContactCopy->officialName)) continue;
        bool changed = false;
        if (stored.presence != pContactCopy->presence) {
            stored.presence = pContactCopy->presence;
            changed = true;
        }
        if (!pContactCopy->userAgent.empty() && stored.userAgent != pContactCopy->userAgent)
            stored.userAgent = pContactCopy->userAgent;
        if (changed) {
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
        if (!m_contacts.count(officialName)) continue;
        Json::Value entry(Json::objectValue);
        entry["name"] = c.friendlyName;
        entry["status"] = StatusText(c);
        updates[c.friendlyName] = entry;
        QX_LOG("Updating %s status to %s", c.friendlyName.c_str(), StatusText(c).c_str());
        if (c.presence == 0 || c.presence == 5) {
            QX_LOG("Unsubscribing %s", officialName.c_str());
            ContactListUtils::UnsubscribeFromContactStatus(officialName);
        }
    }
    if (!updates.empty()) m_deps.page->RaiseEvent("/connections/updateEndpointStatus", updates);
    m_pendingStatusUpdates.clear();
    m_statusUpdatesPending = false;
}

LRESULT ContactListWindow::OnRegistrationChanged(WPARAM wParam, LPARAM) {
    if (m_listState == LIST_READY && wParam == 0)
        SetListState(LIST_NOT_REGISTERED);
    else if (m_listState == LIST_NOT_REGISTERED && wParam == 1)
        SetListState(LIST_READY);
    return 0;
}

bool ContactListWindow::SetListState(unsigned state) {
    if (state == m_listState) return true;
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
            LoadLocalEndpoints();
            ConnectPendingRequest();
            break;
        default:
            QX_LOG("%s", "Contact list state undefined.");
            break;
    }
    return SetStatusMessage(text, retry);
}

bool ContactListWindow::SetStatusMessage(const std::string& text, bool showRetry) {
    std::string html = text;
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
    if (!loadedAny) return;
    for (const auto& [name, uri] : m_localContacts.Pairs()) {
        const bool present =
            std::any_of(m_contacts.begin(), m_contacts.end(), [&](const auto& entry) {
                return EqualNoCase(entry.second.friendlyName, name) ||
                       EqualNoCase(entry.second.officialName, uri);
            });
        if (!present) ContactListUtils::AddContactToSip(name, uri, false);
    }
    const auto sipObject = SipObjectOf(m_sip);
    if (QXH_VERIFY(sipObject.get())) sipObject->m_model.sipContactList.Notify();
}

bool ContactListWindow::SubscribeToContactStatus(const std::string& sipUri) {
    return ContactListUtils::SubscribeToContactStatus(sipUri);
}

// ---- look-ups ----

const SipContact* ContactListWindow::FindInContactListByFriendlyName(
    const std::string& name) const {
    for (const auto& [officialName, c] : m_contacts)
        if (EqualNoCase(c.friendlyName, name)) return &c;
    return nullptr;
}

const SipContact* ContactListWindow::FindInContactListBySipUri(const std::string& uri) const {
    for (const auto& [officialName, c] : m_contacts)
        if (EqualNoCase(officialName, uri)) return &c;
    return nullptr;
}

const SipContact* ContactListWindow::FindInContactListByLocationId(std::int64_t locationId) const {
    for (const auto& [officialName, c] : m_contacts)
        if (c.locationId == locationId) return &c;
    return nullptr;
}

bool ContactListWindow::CreateSipUriFromLocationId(std::int64_t locationId, std::string& sipUri) {
    const SipContact* contact = FindInContactListByLocationId(locationId);
    if (!contact) {
        QX_LOG("FindInContactListByLocationId failed for Location ID %lld",
               static_cast<long long>(locationId));
        return false;
    }
    sipUri = contact->officialName;
    if (!m_sip || !m_sip->ValidateSipUri(sipUri, true, true)) {
        QX_LOG("ValidateSipUri failed for Location ID %lld", static_cast<long long>(locationId));
        return false;
    }
    return true;
}

bool ContactListWindow::CreateSipUriFromSerialNumber(const std::string& serial,
                                                     std::string& sipUri) {
    sipUri = serial;
    if (!m_sip || !m_sip->ValidateSipUri(sipUri, true, true)) {
        QX_LOG("ValidateSipUri Failed to create a SIP URI from Serial #: %s", serial.c_str());
        return false;
    }
    if (!FindInContactListBySipUri(sipUri)) {
        QX_LOG("FindInContactListBySipUri Failed to find Serial #: %s", serial.c_str());
        return false;
    }
    return true;
}

bool ContactListWindow::GetFriendlyNameFromLocationId(std::int64_t locationId, std::string& name) {
    const SipContact* contact = FindInContactListByLocationId(locationId);
    if (!contact) {
        QX_LOG("FindInContactListByLocationId failed for Location ID  %lld",
               static_cast<long long>(locationId));
        return false;
    }
    name = contact->friendlyName;
    return true;
}

bool ContactListWindow::GetFriendlyNameFromSerialNumber(const std::string& serial,
                                                        std::string& name) {
    name = serial;
    if (!m_sip || !m_sip->ValidateSipUri(name, true, true)) {
        QX_LOG("ValidateSipUri Failed to create SIP URI from Serial #: %s", serial.c_str());
        return false;
    }
    const SipContact* contact = FindInContactListBySipUri(name);
    if (!contact) {
        QX_LOG("FindInContactListBySipUri Failed to find Serial #: %s", serial.c_str());
        return false;
    }
    name = contact->friendlyName;
    return true;
}

// ---- connections ----

bool ContactListWindow::ConnectPendingRequest() {
    const PendingConnectionRequest& pending = ContactListUtils::GetPendingConnection();
    if (!pending.valid || m_listState != LIST_READY) return false;
    SipContact contact;
    if (const SipContact* found = FindInContactListBySipUri(pending.target)) {
        contact = *found;
    } else {
        contact.friendlyName = pending.target;
        contact.officialName = pending.target;
        contact.userAgent = pending.userAgentInfo;
        contact.locationId = -1;
    }
    m_deps.page->RunScript("scriptedConnect();");
    const bool result = AttemptConnection(contact, nullptr);
    ContactListUtils::ClearPendingConnection();
    return result;
}

void ContactListWindow::RunPostAuthenticationCommand() {
    if (!m_deps.postAuthCommands) return;
    const std::shared_ptr<SessionStartCommand> command =
        m_deps.postAuthCommands->GetPostAuthenticationStartCommand();
    if (!command) return;
    const std::string serial = command->GetSerialNumber();
    const std::string locationIdText = command->GetLocationId();
    bool found = false;
    if (!locationIdText.empty()) {
        const auto locationId = FromString<std::int64_t>(locationIdText);
        found = locationId && FindInContactListByLocationId(*locationId) != nullptr;
    } else {
        std::string sipUri;
        found = CreateSipUriFromSerialNumber(serial, sipUri);
    }
    KillTimer(kPostAuthRetryTimer);
    if (found || m_postAuthRetryDone) {
        m_deps.postAuthCommands->ClearPostAuthenticationStartCommand();
        command->Execute();
    } else {
        SetTimer(kPostAuthRetryTimer, 2000, nullptr);
    }
}

bool ContactListWindow::AttemptConnection(const SipContact& contact,
                                          const ConnectionRequest* request) {
    if (!request) request = &ContactListUtils::GetPendingConnection();
    if (!request->valid) return false;

    bool archivingEnabled = !MainIniText("SIP", "EnableArchives").empty();
    if (!archivingEnabled) {
        const auto sipObject = SipObjectOf(m_sip);
        if (QXH_VERIFY(sipObject.get())) {
            const auto settings = sipObject->m_model.sipUserSettings.Get();
            archivingEnabled = settings && settings->archivingEnabled;
        }
    }

    GallwentConnectRequest record;
    record.ownerWindow = m_hWnd;
    record.friendlyName = contact.friendlyName;
    record.officialName = contact.officialName;
    record.reserved = 0;
    record.extraText = request->extraText;
    if (request->isPluriSence) {
        record.sessionKind = 2;
        record.isHost = request->isHost;
        record.isDirectSession = true;
        record.useLegacyMedia =
            MainIniText("System", "UsePureWebRtcForPlurisenceSessions") != "always";
        record.archivingAllowed = true;
    } else {
        const std::string single = MainIniText("System", "UseWebRtcForSingleUserSessions");
        const bool webRtc = single == "always" ? true
                            : single == "never"
                                ? false
                                : ::IsRobotContactWithWebRtc(contact.userAgent, contact.features);
        if (webRtc) {
            record.sessionKind = 2;
            record.isHost = true;
            record.isDirectSession = false;
            record.useLegacyMedia = false;
            record.archivingAllowed =
                ::IsRobotVersion40OrLater(contact.userAgent) && archivingEnabled;
        } else {
            record.sessionKind = 1;
            record.isHost = request->isHost;
            record.isDirectSession = true;
            record.useLegacyMedia = true;
            record.archivingAllowed = true;
        }
    }
    record.userAgent = contact.userAgent;
    QX_LOG("FriendlyName=%s, officialName=%s, pluriSence=%s", contact.friendlyName.c_str(),
           contact.officialName.c_str(),
           record.sessionKind == 2 ? (record.isHost ? "host" : "guest") : "none");
    Gallwent::Inst().Connect(record);
    if (m_deps.userPreferences)
        m_deps.userPreferences->SetLastSelectedRobot(contact.friendlyName.c_str());
    return ShowRobotConnectWindow();
}

bool ContactListWindow::ConnectToEndpoint(const std::string& friendlyName, bool asHost,
                                          bool asGuest, const std::string& extraText) {
    const SipContact* contact = FindInContactListByFriendlyName(friendlyName);
    if (!contact) return false;
    ConnectionRequest request;
    request.target = contact->officialName;
    request.valid = true;
    request.isPluriSence = asHost || asGuest;
    request.isHost = asHost;
    request.extraText = extraText;
    const SipContact copy = *contact;
    return AttemptConnection(copy, &request);
}

void ContactListWindow::DestroyRobotConnectWindow() {
    m_pConnectDialog.reset();
}

void ContactListWindow::ResetRobotConnectWindow() {
    DestroyRobotConnectWindow();
    m_pConnectDialog =
        std::make_unique<RobotConnectBackgroundWnd>(m_deps.page, m_deps.mainFrame, m_deps.texts);
}

bool ContactListWindow::ShowRobotConnectWindow() {
    ResetRobotConnectWindow();
    if (!QXH_VERIFY(m_pConnectDialog)) return false;
    auto* pRobotConnectWnd = static_cast<RobotConnectBackgroundWnd*>(m_pConnectDialog.get());
    const RECT rect{0, 0, 0, 0};
    if (pRobotConnectWnd->Create(nullptr, "Robot Connect Window", WS_CHILD, rect,
                                 CWnd::FromHandle(m_deps.mainFrame), IDD_CONNECT_PROGRESS)) {
        pRobotConnectWnd->ShowWindow(SW_HIDE);
        return true;
    }
    QxhVerifyFail(
        "pRobotConnectWnd->Create(AfxRegisterWndClass(NULL), \"Robot Connect Window\", WINDOW_SYTLE, rect, "
        "theApp.GetMainFrame(), IDD_CONNECT_PROGRESS) == TRUE",
        __FILE__, __LINE__, nullptr);
    m_pConnectDialog.reset();
    return false;
}

LRESULT ContactListWindow::OnConnectFailureMessage(WPARAM wParam, LPARAM) {
    // The main frame posts a copy of the result (a token): the shared one may change meanwhile.
    const auto result = MessagePayloads::Process().Take<OutboundConnectionResult>(
        WM_CONTACT_CONNECT_FAILURE, wParam);
    OnConnectFailure(result.get());
    return 0;
}

void ContactListWindow::OnConnectFailure(const OutboundConnectionResult* pOutboundResult) {
    if (!QXH_VERIFY(pOutboundResult)) return;
    QX_LOG("%s", "Enter. ");
    if (QuellinResultCodeUtils::IsCancelledResultCode(pOutboundResult->resultCode) &&
        m_pConnectDialog) {
        QXH_VERIFY(QXHMsg::Post(m_pConnectDialog->GetSelfCwnd()->GetSafeHwnd(), WM_CLOSE, 0, 0) !=
                   0);
    } else if (m_pConnectDialog) {
        m_pConnectDialog->OnConnectionFailed(*pOutboundResult, "Back");
        m_pConnectDialog->UpdateDialog();
    }
    QX_LOG("%s", "Return. ");
}

// ---- local endpoints ----

bool ContactListWindow::IsNameAlreadyInList(const std::string& friendlyName,
                                            const std::string& sipUri,
                                            const std::string& exceptSipUri) {
    return IsFriendlyNameOrSipUriAlreadyInSipContactList(friendlyName, sipUri, exceptSipUri);
}

bool ContactListWindow::IsFriendlyNameOrSipUriAlreadyInSipContactList(
    const std::string& friendlyName, const std::string& sipUri, const std::string& exceptSipUri) {
    for (const auto& [officialName, c] : m_contacts) {
        // The entry being renamed is still in the copy until the next list arrives.
        if (!exceptSipUri.empty() && EqualNoCase(officialName, exceptSipUri)) continue;
        if (EqualNoCase(c.friendlyName, friendlyName) || EqualNoCase(officialName, sipUri))
            return true;
    }
    return false;
}

std::string ContactListWindow::EntryCheck(const std::string& name, const std::string& oldName,
                                          const std::string& uri, const std::string& oldUri) {
    if (name.empty()) return "Robot name cannot be empty";
    if (name == oldName && uri == oldUri) return "";
    ContactListCallbacks& callbacks = *this;
    if (callbacks.IsNameAlreadyInList(name, uri, oldUri))
        return "An entry by this name or SIP URI already exists.";
    for (const char* prefix : {"QXH Demo", "QXH Staff Demo", "MVH Demo", "MVH Staff Demo"})
        if (name.rfind(prefix, 0) == 0)
            return "Using a name that begins with \"MVH Demo\" is not allowed. Please use a different name.";
    return "";
}

bool ContactListWindow::AddOrUpdateEndpoint(const std::string& friendlyName, std::string& sipUri,
                                            const std::string& oldFriendlyName,
                                            const std::string& oldSipUri, bool allowed,
                                            std::string& errorText) {
    errorText.clear();
    if (!AlwaysShowRobotAdd() || !allowed) {
        errorText = "Permissions error: cannot add or update endpoint.";
        return false;
    }
    bool oldPairTakenOut = false;
    if (!oldSipUri.empty()) {
        ContactListUtils::RemoveContactFromSip(oldSipUri);
        m_localContacts.RemoveContact(oldSipUri, false);
        oldPairTakenOut = true;
    }
    std::string uri = StringUtils::ConvertCase(sipUri, false);
    std::string name = friendlyName;
    if (uri.empty() && StringUtils::IsAllDigits(name))
        uri = name;
    else if (name.empty() && StringUtils::IsAllDigits(uri))
        name = uri;

    bool result = false;
    if (!m_sip || !m_sip->ValidateSipUri(uri, true, true)) {
        errorText = "SIP URI supplied was not valid.";
    } else {
        errorText = EntryCheck(name, oldFriendlyName, uri, oldSipUri);
        result = errorText.empty();
        if (!uri.empty()) sipUri = uri;
    }
    if (result) {
        ContactListUtils::AddContactToSip(name, uri, true);
        m_localContacts.AddOrUpdateContact(name, uri, true);
    } else if (oldPairTakenOut) {
        ContactListUtils::AddContactToSip(oldFriendlyName, oldSipUri, true);
        m_localContacts.AddOrUpdateContact(oldFriendlyName, oldSipUri, true);
    }
    return result;
}

void ContactListWindow::RemoveEndpoint(const std::string& sipUri) {
    if (!AlwaysShowRobotAdd()) return;
    ContactListUtils::RemoveContactFromSip(sipUri);
    m_localContacts.RemoveContact(sipUri, true);
}
