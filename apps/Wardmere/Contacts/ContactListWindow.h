#pragma once
// The station's model of the robots and endpoints the user may call: an invisible child window
// of the main view. The page shows the list; this window takes the SIP contact list from the
// connection manager, keeps a copy keyed by official name, pushes it and every presence change
// to the page as page events, tells the page the state of the list, keeps the user's local
// endpoints (LocalSipContactList) in step, and connects to an endpoint with the right session
// kind and media path through a robot-connect window.
//
// Lifetime: made on the first connect request (CreateContactListWindow in
// ContactListWindowSlot.h), deleted at sign-out and with the main view.
// Threads: every member is touched on the UI thread only. The two observers run on the
// connection manager's threads; they copy the values and post them to this window (heap
// payloads as MessagePayloads tokens, freed by the handler, or by the poster when the post
// fails).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Anvelle/Subject.h"
#include "Gallwent/GallwentRecords.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/KzAppModules/LocalSipContactList.h"
#include "mfc/Wnd.h"

class ContactListPage;
class UIManager;
class GallwentSip;
class RobotConnectWindow;
class SipGallwent;
class SystemPreferences;
class UserPreferences;
class VIXAPostAuthenticationCommandMgr;

// Whether a friendly name or SIP URI is taken already (the local-endpoint entry check).
class ContactListCallbacks {
public:
    virtual ~ContactListCallbacks() = default;
    // exceptSipUri: the entry being changed, which does not count ("" = none).
    virtual bool IsNameAlreadyInList(const std::string& friendlyName, const std::string& sipUri,
                                     const std::string& exceptSipUri) = 0;
};

class ContactListWindow : public CWnd, public ContactListCallbacks {
public:
    static constexpr UINT IDD_CONTACT_LIST_WINDOW = 326;
    static constexpr UINT IDD_CONNECT_PROGRESS = 161;
    static constexpr UINT_PTR kStatusTimer = 5051;         // pending presence updates, every 500 ms
    static constexpr UINT_PTR kPostAuthRetryTimer = 5052;  // one 2000 ms retry

    enum ListState : unsigned {
        LIST_UNKNOWN = 0,
        LIST_EMPTY = 1,
        LIST_NOT_REGISTERED = 2,
        LIST_READY = 3
    };

    // What the window works with, beside the SIP side.
    struct Dependencies {
        std::shared_ptr<ContactListPage> page;  // the main page
        HWND mainFrame = nullptr;  // parent of the robot-connect window, WM_LOGIN_FLOW target
        std::filesystem::path localContactsFile;
        std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommands;  // may be empty
        SystemPreferences* systemPreferences = nullptr;
        UserPreferences* userPreferences = nullptr;
        // The station's texts (its names in a failed connection's message); none: empty names.
        const UIManager* texts = nullptr;
    };

    ContactListWindow(GallwentSip* sip, Dependencies dependencies);
    ~ContactListWindow() override;

    // ---- the page and the list ----
    void JavaScriptInitContactList();
    void JavaScriptContactListUpdate();
    bool SetListState(unsigned state);
    unsigned GetListState() const { return m_listState; }
    // The status message and the retry button; true when both page calls ran.
    bool SetStatusMessage(const std::string& text, bool showRetry);
    bool SubscribeToContactStatus(const std::string& sipUri);
    void LoadMyConnectionsPage();

    // ---- look-ups for the session commands ----
    bool CreateSipUriFromLocationId(std::int64_t locationId, std::string& sipUri);
    bool CreateSipUriFromSerialNumber(const std::string& serial, std::string& sipUri);
    bool GetFriendlyNameFromLocationId(std::int64_t locationId, std::string& name);
    bool GetFriendlyNameFromSerialNumber(const std::string& serial, std::string& name);

    // ---- connections ----
    bool AttemptConnection(const SipContact& contact, const ConnectionRequest* request);
    bool ConnectToEndpoint(const std::string& friendlyName, bool asHost, bool asGuest,
                           const std::string& extraText);
    bool ConnectPendingRequest();
    // The kept session start of a link that arrived before sign-in: run once its robot is in
    // the list, or after the single retry.
    void RunPostAuthenticationCommand();
    bool ShowRobotConnectWindow();
    void ResetRobotConnectWindow();
    void DestroyRobotConnectWindow();
    RobotConnectWindow* GetConnectDialog() const { return m_pConnectDialog.get(); }
    void OnConnectFailure(const OutboundConnectionResult* result);

    // ---- local endpoints ----
    bool AddOrUpdateEndpoint(const std::string& friendlyName, std::string& sipUri,
                             const std::string& oldFriendlyName, const std::string& oldSipUri,
                             bool allowed, std::string& errorText);
    void RemoveEndpoint(const std::string& sipUri);
    bool IsNameAlreadyInList(const std::string& friendlyName, const std::string& sipUri,
                             const std::string& exceptSipUri) override;
    bool IsFriendlyNameOrSipUriAlreadyInSipContactList(const std::string& friendlyName,
                                                       const std::string& sipUri,
                                                       const std::string& exceptSipUri);
    const LocalSipContactList& GetLocalContacts() const { return m_localContacts; }

    // The page the window talks to (page functions raise their answers there too).
    ContactListPage& Page() const { return *m_deps.page; }

    // The copy of the contact list (official name -> contact).
    const std::map<std::string, SipContact>& Contacts() const { return m_contacts; }

    // The page texts of a presence ("active", "busy", ...).
    static std::string StatusText(const SipContact& contact);
    static bool IsInteropUri(const std::string& officialName);

    // Message handlers.
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnConnectFailureMessage(WPARAM, LPARAM);
    afx_msg LRESULT OnContactChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnContactList(WPARAM, LPARAM);
    afx_msg LRESULT OnRegistrationChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnMakeObservers(WPARAM, LPARAM);

private:
    class ContactListObserver;
    class RegistrationObserver;

    bool ReplaceContactList(const SipContactList& list);
    void LoadLocalEndpoints();
    bool IsLocalContact(const SipContact& contact);
    const SipContact* FindInContactListByFriendlyName(const std::string& name) const;
    const SipContact* FindInContactListBySipUri(const std::string& uri) const;
    const SipContact* FindInContactListByLocationId(std::int64_t locationId) const;
    std::string EntryCheck(const std::string& name, const std::string& oldName,
                           const std::string& uri, const std::string& oldUri);
    bool AlwaysShowRobotAdd() const;
    std::shared_ptr<SipGallwent> SipObject() const;
    // A text of the main INI file, empty when missing.
    static std::string MainIniText(const std::string& section, const std::string& key);

    GallwentSip* const m_sip;
    Dependencies m_deps;
    unsigned m_listState = LIST_UNKNOWN;
    std::unique_ptr<ContactListObserver> m_pContactListObserver;
    std::unique_ptr<RegistrationObserver> m_pRegistrationObserver;
    LocalSipContactList m_localContacts;
    std::unique_ptr<RobotConnectWindow> m_pConnectDialog;
    bool m_statusUpdatesPending = false;
    bool m_postAuthRetryDone = false;
    std::map<std::string, SipContact> m_contacts;
    std::map<std::string, SipContact> m_pendingStatusUpdates;

    DECLARE_MESSAGE_MAP()
};

class ContactListWindowFactory {
public:
    // The window as a hidden child of parent, or null (no SIP side, or creation failed).
    static ContactListWindow* CreateContactListWindow(CWnd* parent, const RECT& rect,
                                                      ContactListWindow::Dependencies dependencies);
};
