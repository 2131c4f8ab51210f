// The user's local endpoints edited from the page: add, rename, remove, the refusals, and the
// file kept in step.

#include <fstream>
#include <sstream>

#include "Lorrimer/BrowserCallHarness.h"
#include "apps/Wardmere/Shell/StationComposition.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "tests/apps/Wardmere/ContactListFixture.h"

using namespace contact_list_test;

namespace {
// The tests edit endpoints through the window or through the page functions, then call
// DeliverSipList so that the window receives the SIP manager's list, and only then compare the
// file text and the window's contact map. Without that delivery the checks would look at the state
// before the edit had come back.
class LocalEndpointsTest : public ContactListFixture {
protected:
    static void SetUpTestSuite() { station_composition::RegisterPageFunctions(theApp); }

    // Opens the file anew on each call, so it sees the latest save. Binary mode keeps the bytes as
    // written, and a file that cannot be opened gives an empty text.
    std::string FileText() const {
        std::ifstream in(m_window->GetLocalContacts().File(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Spells one saved entry without white space between the tags. Name and URI go in without XML
    // escaping, so the tests must use texts that need none.
    static std::string Entry(const std::string& name, const std::string& uri) {
        return "<Contact><Name>" + name + "</Name><SipUri>" + uri + "</SipUri></Contact>";
    }
    // What the SIP manager's list holds now, as the next list the window receives.
    void DeliverSipList() { DeliverContacts(GetSipGallwent()->m_model.sipContactList.Get()); }
    // Empty old values mean a new entry; otherwise they name the entry to replace. The flag before
    // the error is fixed at true, so a permission refusal through this helper comes from the
    // preference and not from the flag.
    bool Add(const std::string& name, std::string uri, const std::string& oldName,
             const std::string& oldUri, std::string& error) {
        return m_window->AddOrUpdateEndpoint(name, uri, oldName, oldUri, true, error);
    }
};
}  // namespace

TEST_F(LocalEndpointsTest, AddRenameAndRemoveKeepTheFileInOrder) {
    DeliverContacts({Contact("Fleet Robot", "sip:fleet@example.org")});
    std::string error;
    ASSERT_TRUE(Add("Zulu Cart", "zulu", "", "", error)) << error;
    ASSERT_TRUE(Add("Alpha Cart", "ALPHA@example.org", "", "", error)) << error;
    EXPECT_EQ(error, "");
    DeliverSipList();
    const std::string zulu = Entry("Zulu Cart", "sip:zulu@example.org");
    const std::string alpha = Entry("Alpha Cart", "sip:alpha@example.org");
    // Searching from the opening to the closing list tag proves that these two entries are the
    // whole list. Alpha comes first although it was added second, and Fleet Robot, which was only
    // delivered, is not saved.
    EXPECT_NE(FileText().find("<LocalSipContacts>" + alpha + zulu + "</LocalSipContacts>"),
              std::string::npos);

    // Rename the friendly name alone: the entry being renamed does not count as "existing".
    ASSERT_TRUE(
        Add("Yankee Cart", "sip:zulu@example.org", "Zulu Cart", "sip:zulu@example.org", error))
        << error;
    DeliverSipList();
    const std::string yankee = Entry("Yankee Cart", "sip:zulu@example.org");
    EXPECT_NE(FileText().find("<LocalSipContacts>" + alpha + yankee + "</LocalSipContacts>"),
              std::string::npos);
    // The map is keyed by URI, so a change of name alone keeps the key and alters friendlyName.
    EXPECT_TRUE(m_window->Contacts().count("sip:zulu@example.org"));
    EXPECT_EQ(m_window->Contacts().at("sip:zulu@example.org").friendlyName, "Yankee Cart");

    // Rename name and URI together.
    ASSERT_TRUE(Add("Bravo Cart", "bravo", "Alpha Cart", "sip:alpha@example.org", error)) << error;
    DeliverSipList();
    const std::string bravo = Entry("Bravo Cart", "sip:bravo@example.org");
    EXPECT_NE(FileText().find("<LocalSipContacts>" + bravo + yankee + "</LocalSipContacts>"),
              std::string::npos);
    // With a new URI the entry moves to a new key; the old key must go, or the rename would leave
    // two contacts.
    EXPECT_FALSE(m_window->Contacts().count("sip:alpha@example.org"));

    // Removal goes through the page function here, which takes the URI alone as item 0.
    ASSERT_TRUE(RunBrowserBody("QXH_removeEndPointFromList",
                               [] {
                                   auto items = CefListValue::Create();
                                   items->SetString(0, "sip:bravo@example.org");
                                   return items;
                               }())
                    .created);
    DeliverSipList();
    EXPECT_NE(FileText().find("<LocalSipContacts>" + yankee + "</LocalSipContacts>"),
              std::string::npos);
    EXPECT_FALSE(m_window->Contacts().count("sip:bravo@example.org"));
}

TEST_F(LocalEndpointsTest, RefusalsHaveTheirExactTextsAndRestoreTheOldPair) {
    DeliverContacts({Contact("Fleet Robot", "sip:fleet@example.org")});
    std::string error;
    ASSERT_TRUE(Add("Mine", "mine", "", "", error));
    DeliverSipList();
    // Every refusal below is measured against this text, which holds the single entry "Mine".
    const std::string before = FileText();

    struct Case {
        const char* name;
        const char* uri;
        const char* oldName;
        const char* oldUri;
        const char* error;
    };
    const char* demo =
        "Using a name that begins with \"MVH Demo\" is not allowed. Please use a different name.";
    // The first two cases differ from Fleet Robot only in letter case, one by name and one by URI,
    // and still count as existing. The last two show that an empty name does not help an invalid
    // URI, and that both texts empty is refused even when an old pair is named.
    for (const Case& c : {
             Case{"fleet robot", "other", "Mine", "sip:mine@example.org",
                  "An entry by this name or SIP URI already exists."},
             Case{"Other", "SIP:FLEET@example.org", "", "",
                  "An entry by this name or SIP URI already exists."},
             Case{"QXH Staff Demo 2", "demo", "", "", demo},
             Case{"MVH Demo", "demo", "Mine", "sip:mine@example.org", demo},
             Case{"", "bad uri!", "", "", "SIP URI supplied was not valid."},
             Case{"", "", "Mine", "sip:mine@example.org", "SIP URI supplied was not valid."},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Add(c.name, c.uri, c.oldName, c.oldUri, error));
        EXPECT_EQ(error, c.error);
        // Delivering after the refusal matters: had the old entry been dropped from the SIP list
        // and not put back, it would vanish from the window here.
        DeliverSipList();
        EXPECT_EQ(FileText(), before);  // the old pair is back, in the file and the SIP list
        EXPECT_TRUE(m_window->Contacts().count("sip:mine@example.org"));
    }

    // Digits alone fill the other field.
    EXPECT_TRUE(Add("10034", "", "", "", error)) << error;
    EXPECT_TRUE(Add("", "10035", "", "", error)) << error;
    DeliverSipList();
    EXPECT_EQ(m_window->Contacts().at("sip:10034@example.org").friendlyName, "10034");
    EXPECT_EQ(m_window->Contacts().at("sip:10035@example.org").friendlyName, "10035");

    // Without the preference: the permission text, and removing does nothing.
    GetSystemPreferences()->alwaysShowRobotAdd = false;
    EXPECT_FALSE(Add("New", "new", "", "", error));
    EXPECT_EQ(error, "Permissions error: cannot add or update endpoint.");
    m_window->RemoveEndpoint("sip:mine@example.org");
    DeliverSipList();
    EXPECT_TRUE(m_window->Contacts().count("sip:mine@example.org"));
}

TEST_F(LocalEndpointsTest, ThePageFunctionRaisesTheOutcome) {
    DeliverContacts({Contact("Fleet Robot", "sip:fleet@example.org")});
    // Item order of the add call: name, URI, old name, old URI, then the permission flag as a
    // bool.
    auto items = [](const char* name, const char* uri, bool permitted) {
        auto list = CefListValue::Create();
        list->SetString(0, name);
        list->SetString(1, uri);
        list->SetString(2, "");
        list->SetString(3, "");
        list->SetBool(4, permitted);
        return list;
    };
    ASSERT_TRUE(RunBrowserBody("QXH_addEndPointToList", items("New", "new", false)).created);
    ASSERT_TRUE(
        RunBrowserBody("QXH_addEndPointToList", items("", "", true)).created);  // nothing to add
    ASSERT_TRUE(RunBrowserBody("QXH_addEndPointToList", items("New", "new", true)).created);
    const auto events = m_page->EventsAt("/connections/addLocalEndpointUpdate");
    // Three calls give two events, because the call with empty name and URI raises none.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].value["added"].asBool());
    // A refusal carries the URI text as the page gave it, without scheme or domain.
    EXPECT_EQ(events[0].value["endpointSipUri"].asString(), "new");
    EXPECT_EQ(events[0].value["errorStr"].asString(),
              "Permissions error: cannot add or update endpoint.");
    EXPECT_TRUE(events[1].value["added"].asBool());
    EXPECT_EQ(events[1].value["errorStr"].asString(), "");

    // The page asks for the list again.
    m_page->events.clear();
    DeliverSipList();
    // Cleared again after the delivery, so the one list counted below can only come from the
    // repopulate call.
    m_page->events.clear();
    ASSERT_TRUE(RunBrowserBody("QXH_repopulateContactList", nullptr).created);
    const auto lists = m_page->EventsAt("/connections/addEndpoints");
    ASSERT_EQ(lists.size(), 1u);
    // The list is keyed by friendly name; the entry added here can be deleted, the delivered one
    // cannot.
    EXPECT_TRUE(lists[0].value["New"]["deleteable"].asBool());
    EXPECT_FALSE(lists[0].value["Fleet Robot"]["deleteable"].asBool());
}
