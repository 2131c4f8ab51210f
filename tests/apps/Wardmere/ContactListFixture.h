/*
 * Drives a real contact-list window while recording what it tells the page. The window, the
 * frame's links and the manager's callback object share one RecordingPage, so scripts and events
 * from each of these routes land in the same lists. Requests to connect travel as messages to
 * TestFrame, which hands them to the ConnectionMessages functions with its own state and links.
 * Time moves only when a test advances m_clock, and messages run only when it pumps.
 */
#pragma once
// A contact-list window on a manual clock, as the main view would make it, with a recording
// page, a main frame that runs the connection messages, and the simulated SIP manager started
// with the station's callback object.

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/GallwentTestControl.h"
#include "Gallwent/SipGallwent.h"
#include "apps/Wardmere/Commands/VIXAPostAuthenticationCommandMgr.h"
#include "apps/Wardmere/Contacts/ConnectionMessages.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/ContactListWindow.h"
#include "apps/Wardmere/Contacts/ContactListWindowSlot.h"
#include "apps/Wardmere/Core/ConnectionMessageIds.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Foundation/SystemPreferences.h"
#include "apps/Wardmere/Foundation/UIManager.h"
#include "apps/Wardmere/Shell/HelmsteadCallbackObject.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "mfc/Wnd.h"
#include "tests/apps/Wardmere/RecordingSessionView.h"
#include "win32/Clock.h"
#include "win32/Window.h"

namespace contact_list_test {

struct RecordedEvent {
    std::string path;
    Json::Value value;
};

// Keeps scripts and events in order of arrival. No lock guards the lists, so calls must come on
// the thread that reads them.
class RecordingPage : public ContactListPage {
public:
    bool RunScript(const std::string& script) override {
        scripts.push_back(script);
        return true;
    }
    bool RaiseEvent(const std::string& path, const Json::Value& value) override {
        events.push_back({path, value});
        return true;
    }
    // Stored with a null JSON value, so EventsAt finds events raised with and without a value
    // alike.
    bool RaiseEvent(const std::string& path) override {
        events.push_back({path, Json::Value()});
        return true;
    }
    std::string CurrentUrl() override { return ""; }
    bool LoadUrl(const std::string&) override { return false; }

    std::vector<RecordedEvent> EventsAt(const std::string& path) const {
        std::vector<RecordedEvent> out;
        for (const auto& e : events)
            if (e.path == path) out.push_back(e);
        return out;
    }
    // Compares the whole text, so a script that differs in one space or argument does not count.
    bool HasScript(const std::string& text) const {
        for (const auto& s : scripts)
            if (s == text) return true;
        return false;
    }
    std::vector<std::string> scripts;
    std::vector<RecordedEvent> events;
};

// Plays the main frame: runs the connection messages as MainFrame's handlers will.
class TestFrame : public CWnd {
public:
    // Written by the connection handlers. Tests read the privileges here and may preset them.
    ConnectionFrameState state;
    RecordingSessionView view;
    ConnectionFrameLinks links;
    std::vector<WPARAM> loginFlows;

    afx_msg LRESULT OnConnectionDone(WPARAM w, LPARAM) {
        ConnectionMessages::OnConnectionDone(w, state, links);
        return 0;
    }
    // Records every flow, and on a failed connection also destroys the connect panel. The window
    // is looked up anew each time, because a test may already have destroyed it.
    afx_msg LRESULT OnLoginFlow(WPARAM w, LPARAM) {
        loginFlows.push_back(w);
        if (w == LOGIN_FLOW_CONNECT_FAILED)
            if (ContactListWindow* window = GetContactListWindow())
                window->DestroyRobotConnectWindow();
        return 0;
    }
    afx_msg LRESULT OnDeferred(WPARAM w, LPARAM l) {
        ConnectionMessages::OnDeferredPageAction(w, l, links);
        return 0;
    }
    // The message carries only a key. Take removes the request from the process-wide store, so
    // each posted request can be handled once and leaves nothing behind.
    afx_msg LRESULT OnOfficialName(WPARAM w, LPARAM) {
        ConnectionMessages::OnConnectToOfficialName(
            MessagePayloads::Process().Take<PendingConnectionRequest>(WM_CONNECT_TO_OFFICIAL_NAME,
                                                                      w),
            links);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

class ContactListFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The SIP contact list changes (the observer posts it); pumps until the window has it.
    void DeliverContacts(const SipContactList& contacts);
    // Runs posted messages and due timers.
    static void Pump();
    static SipContact Contact(const std::string& name, const std::string& uri, int presence = 1);

    // Declared before m_scopedClock and therefore destroyed after it, and both outlast the window
    // members below.
    std::shared_ptr<win32::ManualClock> m_clock = std::make_shared<win32::ManualClock>();
    std::unique_ptr<win32::ScopedClock> m_scopedClock;
    std::shared_ptr<RecordingPage> m_page = std::make_shared<RecordingPage>();
    std::shared_ptr<VIXAPostAuthenticationCommandMgr> m_postAuth =
        std::make_shared<VIXAPostAuthenticationCommandMgr>();
    std::filesystem::path m_folder;
    CWnd m_view;
    TestFrame m_frame;
    UIManager m_ui;
    // Not owned: set by SetUp and no longer valid once DestroyContactListWindow has run, which
    // some tests do themselves.
    ContactListWindow* m_window = nullptr;
};

}  // namespace contact_list_test
