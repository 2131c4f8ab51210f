/*
 * Builds a working contact-list window for each test and takes it down again. SetUp goes from the
 * outside in: clock, folder and simulated manager first, then the parent windows, and last the
 * contact-list window that depends on them. Pump then carries all traffic between the manager's
 * thread and the window, so a test sees the effect of an action only after pumping.
 */
#include "tests/apps/Wardmere/ContactListFixture.h"

#include "Brisolt/IniUtils.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "win32/Sync.h"

namespace contact_list_test {

// A message without an entry here gets default handling, so its handler would not run and the
// posted request would have no effect.
BEGIN_MESSAGE_MAP(TestFrame, CWnd)
ON_MESSAGE(WM_CONNECTION_DONE, &TestFrame::OnConnectionDone)
ON_MESSAGE(WM_LOGIN_FLOW, &TestFrame::OnLoginFlow)
ON_MESSAGE(WM_DEFERRED_PAGE_ACTION, &TestFrame::OnDeferred)
ON_MESSAGE(WM_CONNECT_TO_OFFICIAL_NAME, &TestFrame::OnOfficialName)
END_MESSAGE_MAP()

void ContactListFixture::SetUp() {
    // Installed before the windows exist, so that their timers run on the manual clock from the
    // start.
    m_scopedClock = std::make_unique<win32::ScopedClock>(m_clock);
    m_folder = testing_support::FreshProductRoot(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Settings written by an earlier test would otherwise change the connect arguments of this
    // one.
    std::filesystem::remove(IniUtils::IniFile::GetVIXAIniPath());
    GallwentTestControl::Reset();
    GallwentTestControl::SetSipDomain("example.org");
    ASSERT_TRUE(Gallwent::Inst().Start(
        std::make_shared<HelmsteadCallbackObject>(HelmsteadCallbackObject::Handlers{}, m_page), 0,
        nullptr));
    GallwentTestControl::SetRegistered(true);
    GetSystemPreferences()->alwaysShowRobotAdd = true;
    ContactListUtils::ClearPendingConnection();

    ASSERT_TRUE(
        m_view.CreateEx(0, nullptr, "View", WS_OVERLAPPED, CRect(0, 0, 800, 600), nullptr, 0));
    ASSERT_TRUE(
        m_frame.CreateEx(0, nullptr, "Frame", WS_OVERLAPPED, CRect(0, 0, 800, 600), nullptr, 0));
    // Process-wide values, which TearDown sets back so that no later test posts to a destroyed
    // frame.
    g_mainFrameHwnd = m_frame.GetSafeHwnd();
    UiDispatcher::SetUiThread(GetCurrentThreadId());
    m_frame.links.mainFrame = m_frame.GetSafeHwnd();
    m_frame.links.page = m_page;
    m_frame.links.view = &m_frame.view;

    ContactListWindow::Dependencies deps;
    deps.page = m_page;
    deps.mainFrame = m_frame.GetSafeHwnd();
    deps.localContactsFile = m_folder / "LocalSipContacts.xml";
    // Shared with the test, which registers start commands on the same object the window works
    // with.
    deps.postAuthCommands = m_postAuth;
    ASSERT_TRUE(CreateContactListWindow(&m_view, m_ui, nullptr, deps));
    m_window = GetContactListWindow();
    Pump();  // the observers are made on the first posted message
}

void ContactListFixture::TearDown() {
    // Goes first, while its parent view and the main frame it was given still exist.
    DestroyContactListWindow();
    GallwentTestControl::Reset();
    g_mainFrameHwnd = nullptr;
    UiDispatcher::SetUiThread(0);
    GetSystemPreferences()->alwaysShowRobotAdd = false;
    m_frame.DestroyWindow();
    m_view.DestroyWindow();
    // Empties the thread's queue of what the teardown posted, since the next test runs on the same
    // thread.
    Pump();
}

void ContactListFixture::Pump() {
    // Handlers post further messages (and the manager answers on its thread): run until quiet.
    for (int round = 0; round < 10; ++round) {
        // Flushing lets the manager finish and perhaps post, so an empty queue counts as quiet
        // only if it is still empty after a second flush. The limit of ten rounds keeps messages
        // that post each other from hanging the test.
        GallwentTestControl::Flush();
        if (win32::PumpPendingMessages() == 0) {
            GallwentTestControl::Flush();
            if (win32::PumpPendingMessages() == 0) return;
        }
    }
}

void ContactListFixture::DeliverContacts(const SipContactList& contacts) {
    GallwentTestControl::SetContactList(contacts);
    Pump();
}

SipContact ContactListFixture::Contact(const std::string& name, const std::string& uri,
                                       int presence) {
    // Location id, user agent and features keep their defaults. A test that depends on them sets
    // them on the returned copy.
    SipContact c;
    c.friendlyName = name;
    c.officialName = uri;
    c.presence = presence;
    c.contactType = 2;
    return c;
}

}  // namespace contact_list_test
