// The list reaching the page: its members, presence changes coalesced on the 500 ms timer,
// the list states and their status texts.

#include "tests/apps/Wardmere/ContactListFixture.h"

#include "Brisolt/QxInfoUtil.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "apps/Wardmere/Foundation/Globals.h"

using namespace contact_list_test;

namespace {
// Adds nothing to ContactListFixture but gives these tests a suite name of their own. The page,
// clock and window they use (m_page, m_clock, m_window) come from the fixture.
class ContactListWindowTest : public ContactListFixture {};
}  // namespace

TEST_F(ContactListWindowTest, TheListReachesThePageWithItsExactMembers) {
    g_stationConfig.SetAllowPluriSence(true);
    SipContact robot = Contact("Ward 4 Robot", "sip:robot4@example.org", 1);
    robot.hwSubtype = 20415;
    robot.features = 0x42;
    robot.locationId = 12345678901234;
    robot.demoUnit = true;
    SipContact interop = Contact("Partner Room", "sip:room@interop.example.org", 1);
    interop.contactType = 1;  // added on this station
    // The robot is delivered first, but the page's members are checked by name below, so delivery
    // order does not matter there.
    DeliverContacts({robot, interop});

    const auto events = m_page->EventsAt("/connections/addEndpoints");
    ASSERT_EQ(events.size(), 1u);
    const Json::Value& list = events[0].value;
    // getMemberNames returns the keys in sorted order, so "Partner Room" comes before "Ward 4
    // Robot" whatever the order of delivery.
    EXPECT_EQ(list.getMemberNames(), (std::vector<std::string>{"Partner Room", "Ward 4 Robot"}));
    const Json::Value& r = list["Ward 4 Robot"];
    // Comparing the whole list of names catches an extra member as well as a missing one. A new
    // member sent to the page must be added here in its alphabetical place.
    EXPECT_EQ(r.getMemberNames(),
              (std::vector<std::string>{"allowPluriSence", "contacttype", "defaultSortOrderIdx",
                                        "deleteable", "demoUnit", "hwsubtype", "lastConnection",
                                        "locationId", "name", "sipUri", "status"}));
    EXPECT_EQ(r["name"].asString(), "Ward 4 Robot");
    EXPECT_EQ(r["status"].asString(), "active");
    EXPECT_EQ(r["contacttype"].asString(), "FMS");
    EXPECT_EQ(r["sipUri"].asString(), "sip:robot4@example.org");
    EXPECT_FALSE(r["deleteable"].asBool());
    EXPECT_EQ(r["hwsubtype"].asInt(), 20415);
    EXPECT_EQ(r["lastConnection"].asString(), "");
    EXPECT_TRUE(r["allowPluriSence"].asBool());
    EXPECT_EQ(r["defaultSortOrderIdx"].asInt(), 0);
    // 12345678901234 does not fit in 32 bits, so the value must travel and be read as a 64-bit
    // integer.
    EXPECT_EQ(r["locationId"].asInt64(), 12345678901234);
    EXPECT_TRUE(r["demoUnit"].asBool());
    const Json::Value& p = list["Partner Room"];
    EXPECT_EQ(p["status"].asString(), "private-only");  // interop, available
    // This test sets no hwSubtype on the partner room, so 2450 is what a contact gets without one
    // of its own.
    EXPECT_EQ(p["hwsubtype"].asInt(), 2450);
    EXPECT_EQ(p["contacttype"].asString(), "SUPERUSER");
    EXPECT_TRUE(p["deleteable"].asBool());
    EXPECT_EQ(m_window->GetListState(), ContactListWindow::LIST_READY);
    EXPECT_TRUE(m_page->HasScript("setContactListStatusMessage(\"\");"));

    // A list that differs only in presence leaves the page list alone.
    robot.presence = 2;
    DeliverContacts({robot, interop});
    // The page keeps its events through the test, so a count that is still 1 means the second
    // delivery sent no new list.
    EXPECT_EQ(m_page->EventsAt("/connections/addEndpoints").size(), 1u);
    // g_stationConfig is global and outlives the test, so the flag is turned off again for the
    // tests that follow.
    g_stationConfig.SetAllowPluriSence(false);
}

// Robot A changes three times before the timer is due, and only presence 4, the last, may reach
// the page, as "plurisence".
TEST_F(ContactListWindowTest, PresenceChangesWithin500MsGiveOneUpdateWithTheLastStatus) {
    DeliverContacts(
        {Contact("Robot A", "sip:a@example.org", 1), Contact("Robot B", "sip:b@example.org", 1)});
    // Drops the events of the first delivery so that the counts below start from zero.
    m_page->events.clear();

    // The injected contacts have no name and an upper-case address, yet the update must come under
    // "Robot A": the contact is found by its address, regardless of letter case.
    for (int presence : {2, 3, 4})
        GallwentTestControl::InjectPresence(Contact("", "SIP:A@EXAMPLE.ORG", presence));
    // No listed contact has this address. The exact comparison below shows that it adds no entry
    // to the update.
    GallwentTestControl::InjectPresence(Contact("", "sip:unknown@example.org", 3));
    Pump();
    EXPECT_TRUE(
        m_page->EventsAt("/connections/updateEndpointStatus").empty());  // waits for the timer

    // Advancing the test clock by the full period makes the timer due, and Pump then lets it run,
    // so no real waiting is needed.
    m_clock->Advance(500);
    Pump();
    auto updates = m_page->EventsAt("/connections/updateEndpointStatus");
    ASSERT_EQ(updates.size(), 1u);
    Json::Value expected(Json::objectValue);
    expected["Robot A"]["name"] = "Robot A";
    expected["Robot A"]["status"] = "plurisence";
    // Comparing the whole value proves that Robot B, which did not change, is left out and that an
    // entry holds just a name and a status.
    EXPECT_EQ(updates[0].value, expected);

    // Nothing pending: the next tick sends nothing. Presence 0 ends the subscription.
    m_clock->Advance(500);
    Pump();
    EXPECT_EQ(m_page->EventsAt("/connections/updateEndpointStatus").size(), 1u);
    // Subscribing first gives the last check its meaning: the subscription exists until presence 0
    // arrives.
    ASSERT_TRUE(m_window->SubscribeToContactStatus("sip:b@example.org"));
    GallwentTestControl::InjectPresence(Contact("", "sip:b@example.org", 0));
    Pump();
    m_clock->Advance(500);
    Pump();
    updates = m_page->EventsAt("/connections/updateEndpointStatus");
    // The first update is still in the page's events, so the new one is at index 1. The assertion
    // stops the test before that index is read if it is not there.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].value["Robot B"]["status"].asString(), "initializing");
    EXPECT_FALSE(GetSipGallwent()->IsSubscribed("sip:b@example.org"));
}

TEST_F(ContactListWindowTest, AnEmptyListGivesTheSupportTextAndTheRetryButton) {
    QxInfoUtil::setTechSupportPhoneNumber("1-800-555-0100");
    DeliverContacts({Contact("Robot A", "sip:a@example.org")});
    EXPECT_EQ(m_window->GetListState(), ContactListWindow::LIST_READY);
    // Leaves only what the empty delivery sends, so that the check for no addEndpoints event is
    // not met by the earlier list.
    m_page->events.clear();
    DeliverContacts({});
    EXPECT_EQ(m_window->GetListState(), ContactListWindow::LIST_EMPTY);
    EXPECT_TRUE(m_page->HasScript(
        "setContactListStatusMessage(\"There are no available connections at this time.\\u003Cbr />Please try "
        "again later. If this message persists, please contact Technical Support at:\\u003Cbr />1-800-555-0100\");"));
    // back() also fixes the order: the button call is the last script, after the status message.
    EXPECT_EQ(m_page->scripts.back(), "showConnectionRetryButton(true)");
    EXPECT_TRUE(m_page->EventsAt("/connections/addEndpoints").empty());

    // Ready, then the registration drops and comes back.
    DeliverContacts({Contact("Robot A", "sip:a@example.org")});
    EXPECT_EQ(m_window->GetListState(), ContactListWindow::LIST_READY);
    GallwentTestControl::SetRegistered(false);
    Pump();
    EXPECT_EQ(m_window->GetListState(), ContactListWindow::LIST_NOT_REGISTERED);
    EXPECT_EQ(m_page->scripts.back(), "showConnectionRetryButton(true)");
    // The test delivers no contacts after the registration returns, yet the state goes back to
    // LIST_READY and the retry button is hidden.
    GallwentTestControl::SetRegistered(true);
    Pump();
    EXPECT_EQ(m_window->GetListState(), ContactListWindow::LIST_READY);
    EXPECT_EQ(m_page->scripts.back(), "showConnectionRetryButton(false)");
    QxInfoUtil::setTechSupportPhoneNumber("");
}

TEST_F(ContactListWindowTest, StatusMessagesEscapeBackslashesAndQuotes) {
    // Makes index 0 below the script of this very call.
    m_page->scripts.clear();
    EXPECT_TRUE(m_window->SetStatusMessage("C:\\path \"quoted\"\r\nnext\n</script>", false));
    EXPECT_EQ(
        m_page->scripts[0],
        "setContactListStatusMessage(\"C:\\\\path \\\"quoted\\\"\\u003Cbr />next\\u003Cbr />\\u003C/script>\");");
}

TEST_F(ContactListWindowTest, OneWindowAtATimeAndNoneWithoutASipSide) {
    EXPECT_FALSE(CreateContactListWindow(&m_view, m_ui, nullptr, {}));  // exists already
    EXPECT_EQ(GetContactListWindow(), m_window);
    // The first window must be gone before the next attempt. Otherwise that attempt would be
    // refused because a window exists, and would say nothing about the SIP side.
    DestroyContactListWindow();
    EXPECT_EQ(GetContactListWindow(), nullptr);
    EXPECT_EQ(GetContactListWindowHandle(), nullptr);

    GallwentTestControl::SetSipSideAvailable(false);
    EXPECT_FALSE(CreateContactListWindow(&m_view, m_ui, nullptr, {}));
    GallwentTestControl::SetSipSideAvailable(true);
    ContactListWindow::Dependencies deps;
    // The new window gets the fixture's page and a contacts file in the fixture's folder.
    deps.page = m_page;
    deps.localContactsFile = m_folder / "LocalSipContacts.xml";
    EXPECT_TRUE(CreateContactListWindow(&m_view, m_ui, nullptr, deps));
    EXPECT_NE(GetContactListWindowHandle(), nullptr);
}
