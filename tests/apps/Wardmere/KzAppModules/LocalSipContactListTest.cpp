/*
 * Tests a one-to-one map and the contact list that keeps name and SIP URI pairs in an XML file.
 * AddOrUpdateContact and RemoveContact change the list in memory and write the file only when
 * their last argument is true. Load reads the file back and returns a result code, with a separate
 * flag for whether contacts were taken over. The save test forks a child with a file size limit to
 * show that a partial write never reaches the real file.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "Anvelle/Verify.h"
#include "apps/Wardmere/KzAppModules/LocalSipContactList.h"
#include "shared/portable/lib/Anvelle/UniqueTwoWayMap.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "tests/support/FileText.h"

namespace {
// The contacts go in as raw XML, which lets the rows below build malformed documents too.
std::string Doc(const std::string& contacts) {
    return "<?xml version=\"1.0\"?><Body><LocalSipContacts>" + contacts +
           "</LocalSipContacts></Body>";
}

// Name and URI are inserted without escaping, so callers pass text that is already valid XML.
std::string ContactXml(const std::string& name, const std::string& uri) {
    return "<Contact><Name>" + name + "</Name><SipUri>" + uri + "</SipUri></Contact>";
}
}  // namespace

TEST(UniqueTwoWayMapTest, InsertResultsKeepTheRelationOneToOne) {
    // The third argument allows an existing pair to be displaced; with false a clash leaves the
    // map as it was. The result names the side that lost its old partner: a moving from 1 to 3
    // replaces B, while 2 moving from b to c replaces A.
    UniqueTwoWayMap<std::string, std::string> map;
    EXPECT_EQ(map.Insert("a", "1", true), MAP_INSERT_RESULT_ADDED_NEW_PAIR);
    EXPECT_EQ(map.Insert("b", "2", true), MAP_INSERT_RESULT_ADDED_NEW_PAIR);
    EXPECT_EQ(map.Insert("a", "9", false), MAP_INSERT_RESULT_NOT_INSERTED);
    EXPECT_EQ(map.Insert("a", "3", true), MAP_INSERT_RESULT_REPLACED_B);     // a had 1
    EXPECT_EQ(map.Insert("c", "2", true), MAP_INSERT_RESULT_REPLACED_A);     // 2 had b
    EXPECT_EQ(map.Insert("a", "2", true), MAP_INSERT_RESULT_REPLACED_BOTH);  // a-3 and c-2 go
    EXPECT_EQ(map.Insert("a", "2", true),
              MAP_INSERT_RESULT_REPLACED_BOTH);  // the same pair: unchanged
    const std::map<std::string, std::string> ab{{"a", "2"}};
    const std::map<std::string, std::string> ba{{"2", "a"}};
    EXPECT_EQ(map.GetMapAB(), ab);
    EXPECT_EQ(map.GetMapBA(), ba);
    // The pair is found by its second side and leaves both directions, so the same call finds
    // nothing the second time.
    EXPECT_TRUE(map.Erase("", "2"));
    EXPECT_FALSE(map.Erase("", "2"));
    EXPECT_TRUE(map.GetMapAB().empty() && map.GetMapBA().empty());
}

class LocalSipContactListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test and made fresh, so no test sees a file left
        // by another.
        m_folder = testing_support::FreshProductRoot(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_file = m_folder / "LocalSipContacts.xml";
    }
    std::filesystem::path m_folder, m_file;
};

TEST_F(LocalSipContactListTest, LoadResultsAndWhatTheListHoldsAfterwards) {
    // The rows show what Load returns: 0 for a full load, 1 for an empty file or a root without
    // contacts, 3 for a malformed document or contact, 4 for a repeated name. Result 1 empties the
    // list. Result 3 keeps the old list only when no usable contact was read; otherwise the good
    // contacts replace it.
    struct Case {
        const char* what;
        std::string text;
        unsigned result;
        std::map<std::string, std::string> pairs;  // after a list that held {old -> sip:old}
    };
    const std::map<std::string, std::string> old{{"old", "sip:old@x"}};
    const Case cases[] = {
        {"two pairs",
         Doc(ContactXml("b", "sip:b@x") + ContactXml("a", "sip:a@x")),
         0,
         {{"a", "sip:a@x"}, {"b", "sip:b@x"}}},
        {"children in any order, others ignored",
         Doc("<Contact><X>y</X><SipUri>sip:a@x</SipUri><Name>a</Name></Contact>"),
         0,
         {{"a", "sip:a@x"}}},
        {"empty file", "", 1, {}},
        {"root only", Doc(""), 1, {}},
        {"not XML", "<LocalSipContacts><Contact>", 3, old},
        {"only contact lacks its URI", Doc("<Contact><Name>a</Name></Contact>"), 3, old},
        {"a bad contact among good ones",
         Doc(ContactXml("a", "sip:a@x") + "<Contact><Name>b</Name></Contact>"),
         3,
         {{"a", "sip:a@x"}}},
        {"repeated name: the first stays",
         Doc(ContactXml("a", "sip:1@x") + ContactXml("a", "sip:2@x")),
         4,
         {{"a", "sip:1@x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalSipContactList list(m_file);
        std::filesystem::remove(m_file);
        // Starts as true so that the false set by Load can be seen.
        bool any = true;
        EXPECT_EQ(list.Load(any), 2u);  // no file: unchanged
        EXPECT_FALSE(any);
        // Not saved, so the pair exists only in memory when Load meets the new file.
        list.AddOrUpdateContact("old", "sip:old@x", false);
        testing_support::WriteFile(m_file, c.text);
        EXPECT_EQ(list.Load(any), c.result);
        EXPECT_EQ(list.Pairs(), c.pairs);
        // The flag means that contacts were taken from the file. Result 3 can go either way: a
        // single bad contact leaves the old pairs and gives false, a bad one beside a good one
        // gives true.
        EXPECT_EQ(any, c.result == 0 || c.result == 4 || (c.result == 3 && c.pairs != old));
    }
}

TEST_F(LocalSipContactListTest, SpecialCharactersSurviveASaveAndALoadInNameOrder) {
    LocalSipContactList list(m_file);
    // Added ahead of Alpha on purpose: the order in the file must come from the names, not from
    // the calls.
    ASSERT_TRUE(list.AddOrUpdateContact("Zed <\"&'>", "sip:z@x", true));
    ASSERT_TRUE(list.AddOrUpdateContact("Alpha", "sip:a@x", true));
    const std::string text = testing_support::ReadFile(m_file);
    EXPECT_LT(text.find("<Name>Alpha</Name><SipUri>sip:a@x</SipUri>"), text.find("<Name>Zed"));
    EXPECT_NE(text.find("<LocalSipContacts><Contact><Name>"),
              std::string::npos);  // no blanks between pieces

    LocalSipContactList again(m_file);
    bool any = false;
    EXPECT_EQ(again.Load(any), 0u);
    EXPECT_EQ(again.Pairs(), list.Pairs());

    // Removing an unknown URI writes nothing; an empty list is the root without children.
    const auto stamp = std::filesystem::last_write_time(m_file);
    // Removing a URI that is not in the list still returns true, so the return value does not tell
    // whether anything was removed.
    EXPECT_TRUE(again.RemoveContact("sip:none@x", true));
    EXPECT_EQ(std::filesystem::last_write_time(m_file), stamp);
    EXPECT_TRUE(again.RemoveContact("sip:a@x", true));
    EXPECT_TRUE(again.RemoveContact("sip:z@x", true));
    EXPECT_NE(testing_support::ReadFile(m_file).find("<LocalSipContacts></LocalSipContacts>"),
              std::string::npos);
}

TEST_F(LocalSipContactListTest, ASaveInterruptedMidWriteLeavesThePreviousFileWhole) {
    LocalSipContactList list(m_file);
    ASSERT_TRUE(list.AddOrUpdateContact("first", "sip:first@x", true));
    const std::string before = testing_support::ReadFile(m_file);
    for (int i = 0; i < 200; ++i)
        list.AddOrUpdateContact("robot " + std::to_string(i), "sip:r" + std::to_string(i) + "@x",
                                false);
    // The document must be larger than the child's limit, or the child would save it whole and
    // prove nothing. The contacts above were added without saving, so the file on disk still holds
    // only "first".
    ASSERT_GT(list.BuildDocument().size(), 4096u);

    // The child may write only 4 KiB: the save stops part-way, as if the disk filled or the
    // process died while writing.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Passing the size limit raises SIGXFSZ, which would end the child. Ignored, it turns into
        // a failed write that Save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        // The limit holds for the child only, so the parent's own save further down can write the
        // full document.
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running the exit handlers and stream flushes copied from the
        // parent, which would otherwise repeat test output.
        _exit(list.Save() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // reported as failed
    EXPECT_EQ(testing_support::ReadFile(m_file), before);
    EXPECT_TRUE(list.Save());  // a whole save replaces it
    LocalSipContactList again(m_file);
    bool any = false;
    EXPECT_EQ(again.Load(any), 0u);
    // The 200 contacts added in the loop plus "first".
    EXPECT_EQ(again.Pairs().size(), 201u);
}
