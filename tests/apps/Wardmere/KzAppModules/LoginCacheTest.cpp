/*
 * Tests the encrypted login cache, which lets a station remember its users across restarts. A save
 * writes two files, the encrypted document and a timestamp file, and LoadCache accepts the
 * document only if it decrypts, belongs to this station and agrees with that timestamp. Start
 * mirrors start-up by loading first and querying the type next; SaveSignedIn adds a sign-in and a
 * save on top. Clock, save steps and the WARDMERE_ROOT variable are process-wide, so tests that
 * change them must restore them.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/File.h"

#include "tests/apps/Wardmere/KzAppModules/SignInTestSupport.h"

using namespace signintest;
namespace fs = std::filesystem;

namespace {

class LoginCacheTest : public SignInTest {
protected:
    // Saves are stamped by a clock the test moves, so "a later save" needs no waiting.
    void SetUp() override {
        SignInTest::SetUp();
        // The callback reads this fixture's now, so TearDown has to remove it before the fixture
        // is destroyed.
        FMS2UserAuthentication::SetCacheClockForTests([this] { return now; });
    }
    void TearDown() override {
        FMS2UserAuthentication::SetCacheClockForTests(nullptr);
        SignInTest::TearDown();
    }

    fs::path CachePath() const { return Settings().cacheFilePath; }
    fs::path TimestampPath() const { return Settings().timestampFilePath; }

    // The cache document as stored, decrypted with this installation's key.
    std::string StoredXml() const {
        // An ASSERT cannot be used in a function that returns a value. After a failed decryption
        // the test goes on with whatever text is in xml.
        std::string xml;
        EXPECT_TRUE(Make()->DecryptCacheText(ReadFile(CachePath()), xml));
        return xml;
    }
    // Writes only the cache document and leaves the timestamp file alone, so the caller decides
    // whether the two match.
    void WriteCacheXml(const std::string& xml) const {
        std::string encrypted;
        ASSERT_TRUE(Make()->EncryptCacheText(xml, encrypted));
        std::ofstream(CachePath(), std::ios::binary | std::ios::trunc) << encrypted;
    }
    // A fresh start of the station: load, then the type query, as start-up does.
    std::unique_ptr<FMS2UserAuthentication> Start(bool expectLoaded) const {
        auto auth = Make();
        EXPECT_EQ(auth->LoadCache(), expectLoaded);
        // An object that has neither loaded a cache nor made this query saves nothing, so it is
        // needed even after a failed load.
        auth->QueryAuthType();
        return auth;
    }
    void SaveSignedIn(const std::string& user, const std::string& refresh,
                      bool rememberMe = true) const {
        // A load is expected exactly when a cache file exists, so callers must not leave an
        // unreadable one behind.
        auto auth = Start(fs::exists(CachePath()));
        SignIn(*auth, user, refresh, rememberMe);
        // Setting the name already saves; the explicit SaveCache after it is there for its result.
        auth->SetDisplayName("Dr. " + user);
        ASSERT_TRUE(auth->SaveCache());
    }

    // Saves made without moving this value carry the same time, so tests that need a newer save
    // increment it first.
    std::time_t now = 1'700'000'000;
};

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(LoginCacheTest, SavedLoginSurvivesARestartAndNothingIsInClear) {
    {
        auto auth = Start(false);
        SignIn(*auth, "alice.smith", "refresh-SECRET-1");
        auth->SetDisplayName("Dr. Alice");  // saves
        ASSERT_TRUE(auth->SaveCache());
    }
    // Neither values nor element names may be readable in the stored bytes, which rules out
    // encrypting only some of the fields.
    const std::string raw = ReadFile(CachePath());
    for (const char* clear : {"alice", "refresh-SECRET", "Dr. Alice", "SIPV2", "6402", "<general>"})
        EXPECT_EQ(raw.find(clear), std::string::npos) << clear;

    // The timestamp file holds plain decimal digits, and the same digits stand inside the
    // encrypted document. Later loads compare the two.
    const std::string timestamp = ReadFile(TimestampPath());
    EXPECT_NE(timestamp, "88888888");
    EXPECT_EQ(timestamp.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(StoredXml().find("<timestamp>" + timestamp + "</timestamp>"), std::string::npos);
    // The type text ties the cache to the station: the word SIPV2, then the serial number 6402,
    // then a further identifier.
    EXPECT_NE(StoredXml().find("<authType>SIPV26402AABBCCDDEEFF</authType>"), std::string::npos);

    auto restarted = Start(true);
    EXPECT_EQ(restarted->GetUserName(), "alice.smith");
    EXPECT_TRUE(restarted->GetRememberMe());
    std::string display, refresh;
    // Starts as true so that the false written by the lookup is visible.
    bool dummy = true;
    EXPECT_TRUE(restarted->LookUpCachedUser("alice.smith", display, dummy));
    EXPECT_EQ(display, "Dr. Alice");
    EXPECT_FALSE(dummy);
    EXPECT_TRUE(restarted->GetCachedRefreshToken("alice.smith", refresh));
    EXPECT_EQ(refresh, "refresh-SECRET-1");
    EXPECT_FALSE(restarted->LookUpCachedUser("bob", display, dummy));

    // The user's next sign-in finds the display name.
    restarted->SetUserCredentials("alice.smith", "a", "r", true, "");
    EXPECT_EQ(restarted->GetDisplayName(), "Dr. Alice");

    for (const std::string& text : log.Texts()) {
        EXPECT_EQ(text.find("refresh-SECRET"), std::string::npos) << text;
        EXPECT_EQ(text.find("access-alice"), std::string::npos) << text;
        EXPECT_EQ(text.find("<users>"), std::string::npos) << text;
    }
}

TEST_F(LoginCacheTest, DamagedOrForeignCachesAreRejectedAndRebuiltAtTheNextSave) {
    // The cache is saved soundly as station 6402, then damage runs, and then a station with the
    // given serial tries to load it. The logged text tells which check refused it, since each
    // failure returns the same false.
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string serial;
        const char* logged;
    };
    // Changes the encrypted bytes directly, without decrypting them first.
    const auto rewrite = [this](const std::function<void(std::string&)>& change) {
        std::string text = ReadFile(CachePath());
        change(text);
        std::ofstream(CachePath(), std::ios::binary | std::ios::trunc) << text;
    };
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a string literal.
    char otherPattern[] = "/tmp/wm-other-XXXXXX";
    const fs::path otherRoot = mkdtemp(otherPattern);
    const std::vector<Case> cases = {
        {"one byte changed", [&] { rewrite([](std::string& t) { t[t.size() / 2] ^= 0x01; }); },
         "6402", "Failed to load cache file"},
        {"truncated", [&] { rewrite([](std::string& t) { t.resize(t.size() - 7); }); }, "6402",
         "Failed to load cache file"},
        {"empty", [&] { rewrite([](std::string& t) { t.clear(); }); }, "6402",
         "Failed to load cache file"},
        {"another installation's key", [&] { setenv("WARDMERE_ROOT", otherRoot.c_str(), 1); },
         "6402", "Failed to load cache file"},
        {"copied from another station", [] {}, "9999", "Invalid or missing AT data"},
        {"timestamp file differs",
         [&] { std::ofstream(TimestampPath(), std::ios::trunc) << "12345"; }, "6402",
         "Unable to verify timestamp data"},
        {"timestamp file missing", [&] { fs::remove(TimestampPath()); }, "6402",
         "Unable to verify timestamp data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row may have left a cache that station 6402 cannot load, such as the one
        // saved with serial 9999. Without the file, SaveSignedIn expects a fresh start.
        fs::remove(CachePath());
        SaveSignedIn("alice", "rt");
        c.damage();
        log.Clear();
        auto auth = Make(c.serial);
        EXPECT_FALSE(auth->LoadCache());
        EXPECT_FALSE(auth->IsCacheLoaded());
        // A refused cache must leave no part of itself behind, neither the remembered user nor the
        // list of users.
        EXPECT_EQ(auth->GetUserName(), "");
        std::string display;
        bool dummy = false;
        EXPECT_FALSE(auth->LookUpCachedUser("alice", display, dummy));
        EXPECT_TRUE(log.Contains(c.logged));

        // This station's next save replaces it with a new document, which then loads.
        auth->QueryAuthType();
        // Nobody has signed in on this object, so the new document has no users. That is why alice
        // is still unknown after the reload.
        EXPECT_TRUE(auth->SaveCache());
        auto again = Make(c.serial);
        EXPECT_TRUE(again->LoadCache());
        EXPECT_EQ(again->GetUserName(), "");
        EXPECT_FALSE(again->LookUpCachedUser("alice", display, dummy));
        // One row points the variable at another folder; the next row's save needs this
        // installation's key again.
        setenv("WARDMERE_ROOT", root.Path().c_str(), 1);
    }
    fs::remove_all(otherRoot);
}

TEST_F(LoginCacheTest, AFailedSaveKeepsThePreviousCacheAndTimestamp) {
    SaveSignedIn("alice", "rt-1");
    const std::string before = ReadFile(CachePath());
    const std::string timestampBefore = ReadFile(TimestampPath());

    // The temporary file beside the cache cannot be written out.
    os::testing::SetSaveStepHook(
        [](const char* step, const fs::path&) { return std::string(step) != "written"; });
    // Loading does not go through the failing step, so the hook can already be in place here.
    auto auth = Start(true);
    SignIn(*auth, "alice", "rt-2");
    ++now;  // a new save would carry a new time
    EXPECT_FALSE(auth->SaveCache());
    // The hook acts on saves of the whole process, so it is removed before the next case.
    os::testing::SetSaveStepHook(nullptr);
    EXPECT_TRUE(log.Contains("ERROR: FMS2UA::SaveCache: Failed to write cache file."));
    EXPECT_EQ(ReadFile(CachePath()), before);
    EXPECT_EQ(ReadFile(TimestampPath()), timestampBefore);

    // A folder the station may not write to (permissions do not hold back root).
    if (geteuid() != 0) {
        // The folder stays readable, but no new file can be created in it. This save therefore
        // fails when opening its temporary file, one step earlier than the case above, and logs a
        // different message.
        fs::permissions(CachePath().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
        log.Clear();
        EXPECT_FALSE(auth->SaveCache());
        // Restored at once so that later saves and the removal of the folder can work.
        fs::permissions(CachePath().parent_path(), fs::perms::owner_all);
        EXPECT_TRUE(log.Contains("ERROR: FMS2UA::SaveCache: Failed to open cache file."));
        EXPECT_EQ(ReadFile(CachePath()), before);
        EXPECT_EQ(ReadFile(TimestampPath()), timestampBefore);
    }

    // Without a cache encryptor nothing is written either.
    auto loaded = Start(true);
    setenv("WARDMERE_ROOT", "/proc/no-such-root", 1);  // the encryptors cannot be made here
    // Reset has to build the encryptors anew and cannot do so under this root. Putting the
    // variable back afterwards does not help the object, which stays without an encryptor, so the
    // save below fails.
    loaded->Reset();
    setenv("WARDMERE_ROOT", root.Path().c_str(), 1);
    loaded->QueryAuthType();
    EXPECT_FALSE(loaded->SaveCache());
    EXPECT_TRUE(log.Contains("ERROR: FMS2UA::SaveCache: Encryption failed, data discarded."));
    EXPECT_EQ(ReadFile(CachePath()), before);
    // The cache that survived the three failed saves must still load.
    Start(true);
}

// A station killed between the two renames of a save: the next start loads a cache with
// every user (the pair before the cut save), and the next save completes and tidies up.
TEST_F(LoginCacheTest, ASaveKilledBetweenTheTwoRenamesLeavesACacheWithEveryUser) {
    SaveSignedIn("alice", "rt-a");
    SaveSignedIn("bob", "rt-b");
    // A station signs in the user and is killed right after its save replaced the cache file.
    const auto killedSave = [this](const std::string& user) {
        ++now;  // the cut save carries a new time, so its cache does not match the old timestamp
        const pid_t child = fork();
        // An ASSERT inside the lambda leaves only the lambda, not the test.
        ASSERT_GE(child, 0);
        if (child == 0) {
            const fs::path cache = CachePath();
            // The cache file is renamed into place before the timestamp file. Ending the child at
            // this step leaves a new cache beside an old timestamp, the state a real kill would
            // produce.
            os::testing::SetSaveStepHook([cache](const char* step, const fs::path& file) {
                if (std::string(step) == "renamed" && file == cache) _exit(0);  // killed right here
                return true;
            });
            // A failed expectation in the child would not reach the parent's results. The child
            // therefore makes plain calls and answers through its exit code.
            auto auth = Make();
            auth->LoadCache();
            auth->QueryAuthType();
            SignIn(*auth, user, "rt-" + user);
            auth->SaveCache();
            // Reached only if the save ran past the hook, so code 1 tells the parent that the cut
            // did not happen.
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    std::string name;
    bool dummy = false;
    // Cut twice in a row: each start still loads a cache with every user saved before.
    for (const char* user : {"carol", "erin"}) {
        killedSave(user);
        // Only alice and bob are looked up, because their saves were complete. The user of the cut
        // save may be lost.
        auto restarted = Start(true);
        for (const char* saved : {"alice", "bob"})
            EXPECT_TRUE(restarted->LookUpCachedUser(saved, name, dummy))
                << saved << " after " << user;
    }
    EXPECT_TRUE(log.Contains("The last save was interrupted"));

    // The next complete save leaves one matching pair and no leftovers.
    auto restarted = Start(true);
    SignIn(*restarted, "dave", "rt-d");
    ASSERT_TRUE(restarted->SaveCache());
    auto again = Start(true);
    for (const char* user : {"alice", "bob", "dave"})
        EXPECT_TRUE(again->LookUpCachedUser(user, name, dummy)) << user;
    // Temporary files and the kept earlier pair carry other extensions, so finding only .dat files
    // shows that the complete save removed them.
    for (const auto& folder : {CachePath().parent_path(), TimestampPath().parent_path()})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().extension(), ".dat") << entry.path();
}

// A folder or a FIFO where the cache should be is refused at once: no abort, no hang.
TEST_F(LoginCacheTest, ADirectoryOrFifoAtTheCachePathIsRefused) {
    for (const bool fifo : {false, true}) {
        // remove_all also takes away the directory made in the first round.
        fs::remove_all(CachePath());
        if (fifo)
            ASSERT_EQ(mkfifo(CachePath().c_str(), 0600), 0);
        else
            fs::create_directory(CachePath());
        log.Clear();
        // Opening a FIFO for reading normally waits until a writer appears, and none ever does
        // here. The file type has to be noticed without such a wait.
        EXPECT_FALSE(Make()->LoadCache());
        EXPECT_TRUE(log.Contains("not a regular file")) << fifo;
    }
}

TEST_F(LoginCacheTest, UsersAreKeptNewestFirstWithoutDuplicates) {
    {
        // Not SIP-registered: a new document keeps no user entry.
        auto auth = Start(false);
        // There is a user name but no successful SIP result, and that is what keeps the entry out
        // of the document.
        auth->SetUserCredentials("nobody", "a", "r", false, "");
        ASSERT_TRUE(auth->SaveCache());
        EXPECT_NE(StoredXml().find("<users/>"), std::string::npos);
        EXPECT_NE(StoredXml().find("<rememberMe/>"), std::string::npos);
    }
    SaveSignedIn("alice", "rt-a");
    SaveSignedIn("bob", "rt-b");
    SaveSignedIn("alice", "rt-a2");
    const std::string xml = StoredXml();
    EXPECT_EQ(Occurrences(xml, "<username>alice</username>"), 1u);
    EXPECT_EQ(Occurrences(xml, "<username>bob</username>"), 1u);
    // New users go in at the front, so bob stands ahead of alice. Her second save replaces her
    // entry where it is, which means the order follows the first save of each user and not the
    // latest.
    EXPECT_LT(xml.find("<username>bob</username>"), xml.find("<username>alice</username>"));
    EXPECT_NE(xml.find("<refreshToken>rt-a2</refreshToken>"), std::string::npos);
    EXPECT_NE(xml.find("<rememberMe>alice</rememberMe>"), std::string::npos);
}

TEST_F(LoginCacheTest, InPlaceUpdateTouchesOnlyTheSignedInUsersEntry) {
    auto auth = Make();
    auth->SetUserCredentials("alice", "a", "r&<t>", true, "");
    auth->SetSipRegistrationResult(true, true, false, false);
    auth->SetDisplayName("Dr. A");  // no cache loaded or queried: nothing is saved

    // Remembers bob at first, so the loop can check that the update changes this to the signed-in
    // user.
    const std::string general =
        "<general><timestamp>1</timestamp><authType>x</authType><automaticLoginOnRestart>false"
        "</automaticLoginOnRestart><dlkzSerialNumber>KZ-6402</dlkzSerialNumber><rememberMe>bob</rememberMe>"
        "<enterpriseUser/></general>";
    // The display name and token are both "alice", so a search for the bare name would hit the
    // wrong entry. Only the username element may identify a user.
    const std::string bob =
        "<user><username>bob</username><password>x</password><displayName>alice</displayName>"
        "<useDummyDigestPassword>false</useDummyDigestPassword><refreshToken>alice</refreshToken></user>";
    const std::string aliceOld =
        "<user><username>alice</username><password/><displayName>old</displayName>"
        "<useDummyDigestPassword>true</useDummyDigestPassword><refreshToken>old</refreshToken></user>";
    // The expected fields for the signed-in user: an empty password element, the flag turned from
    // true to false, and the token r&<t> in escaped form.
    const std::string aliceNewFields =
        "<password></password><displayName>Dr. A</displayName><useDummyDigestPassword>false"
        "</useDummyDigestPassword><refreshToken>r&amp;&lt;t&gt;</refreshToken></user>";
    // Texts in contains must appear in the updated document and those in absent must not. A bob
    // entry listed in contains shows that it stayed unchanged to the letter.
    struct Case {
        const char* name;
        std::string users;
        std::vector<std::string> contains;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"another user's fields equal the name",
         "<users>" + bob + "</users>",
         {"<users>\n<user><username>alice</username>" + aliceNewFields + "\n" + bob, bob},
         {}},
        {"existing entry replaced in place, token escaped",
         "<users>" + aliceOld + bob + "</users>",
         {"<user><username>alice</username>" + aliceNewFields + bob},
         {"old"}},
        {"entry before a user with a password", "<users>" + aliceOld + bob + "</users>", {bob}, {}},
        {"empty users element",
         "<users/>",
         {"<users>\n<user><username>alice</username>" + aliceNewFields + "\n</users>"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string xml = "<ServerCache>" + general + c.users + "</ServerCache>";
        std::string timestamp;
        auth->UpdateCacheString(xml, &timestamp);
        // The new time replaces the old one in place: <ServerCache> has 13 characters and
        // <general> 9, so the element begins at 22. The timestamp handed back must be the one in
        // the document, as the caller needs it for the second file.
        EXPECT_EQ(xml.find("<timestamp>" + timestamp + "</timestamp>"), 22u);
        for (const auto& part : c.contains) EXPECT_NE(xml.find(part), std::string::npos) << xml;
        for (const auto& part : c.absent) EXPECT_EQ(xml.find(part), std::string::npos) << xml;
        EXPECT_NE(xml.find("<rememberMe>alice</rememberMe>"), std::string::npos);
    }

    // No users element in either form: invalidated so that the next load fails.
    std::string broken = "<ServerCache>" + general + "</ServerCache>";
    // The timestamp output can be left out when only the text matters.
    auth->UpdateCacheString(broken);
    EXPECT_EQ(broken.rfind("<justInvalidatingTheCache>", 0), 0u);

    // Missing elements are inserted after their anchors; an unclosed rememberMe is marked.
    std::string sparse =
        "<ServerCache><general><authType>x</authType><rememberMe></general><users/></ServerCache>";
    auth->UpdateCacheString(sparse);
    // The insertions form a chain: the login flag goes after authType, and the serial number goes
    // after the flag that was just inserted.
    EXPECT_NE(sparse.find("</authType><automaticLoginOnRestart>false</automaticLoginOnRestart>"
                          "<dlkzSerialNumber>KZ-6402</dlkzSerialNumber>"),
              std::string::npos);
    EXPECT_NE(sparse.find("<badXmlTag-doesntClose><rememberMe>"), std::string::npos);
}

TEST_F(LoginCacheTest, ACacheWithoutUsersIsInvalidatedAndRejectedAtTheNextStart) {
    // Accepted (plain type word, no timestamp file) but with no users element to add to.
    WriteCacheXml(
        "<ServerCache><general><timestamp>5</timestamp><authType>SIPv2</authType>"
        "<rememberMe/><enterpriseUser/></general></ServerCache>");
    auto auth = Start(true);
    SignIn(*auth, "alice", "rt");
    // The save reports success although it stores an invalidated document; the damage shows only
    // at the next load.
    ASSERT_TRUE(auth->SaveCache());
    EXPECT_EQ(StoredXml().rfind("<justInvalidatingTheCache>", 0), 0u);

    log.Clear();
    // The failed load counts as having no cache, so this object starts a new document instead of
    // patching the broken one.
    auto next = Start(false);
    EXPECT_TRUE(log.Contains("ERROR: FMS2UA::LoadCache: Failed to load cache file"));
    // ... and the save after that start writes a sound new document again.
    SignIn(*next, "alice", "rt");
    ASSERT_TRUE(next->SaveCache());
    EXPECT_TRUE(Start(true)->GetRememberMe());
}

TEST_F(LoginCacheTest, RememberMeClearedForgetsOnlyThisUser) {
    SaveSignedIn("alice", "rt");
    // The rememberMe element names alice, so bob's choice not to be remembered must not empty it.
    SaveSignedIn("bob", "rt", false);  // another user, not remembered
    EXPECT_NE(StoredXml().find("<rememberMe>alice</rememberMe>"), std::string::npos);
    SaveSignedIn("alice", "rt", false);
    EXPECT_NE(StoredXml().find("<rememberMe></rememberMe>"), std::string::npos);
    // The start takes its user name from the rememberMe element, so clearing that element leaves
    // the name empty even though alice's entry may still be stored.
    EXPECT_EQ(Start(true)->GetUserName(), "");
}

TEST_F(LoginCacheTest, ReplaceCacheTagValueForms) {
    // In order: a value is replaced, a self-closed element is opened up, and a missing element is
    // added after its anchor in either form. An element that never closes, or a document without
    // the anchor, is left unchanged. The new value x&y is stored as x&amp;y.
    const struct {
        std::string in, out;
    } cases[] = {
        {"<a><enterpriseUser>old</enterpriseUser></a>",
         "<a><enterpriseUser>x&amp;y</enterpriseUser></a>"},
        {"<a><enterpriseUser/></a>", "<a><enterpriseUser>x&amp;y</enterpriseUser></a>"},
        {"<a><rememberMe/></a>", "<a><rememberMe/><enterpriseUser>x&amp;y</enterpriseUser></a>"},
        {"<a><rememberMe>n</rememberMe></a>",
         "<a><rememberMe>n</rememberMe><enterpriseUser>x&amp;y</enterpriseUser></a>"},
        {"<a><enterpriseUser>open</a>", "<a><enterpriseUser>open</a>"},
        {"<a/>", "<a/>"},
    };
    for (const auto& c : cases) {
        std::string xml = c.in;
        // The last argument names the anchor, the element after which a missing one is inserted.
        FMS2UserAuthentication::ReplaceCacheTagValue(xml, "enterpriseUser", "x&y", "rememberMe");
        EXPECT_EQ(xml, c.out) << c.in;
    }
}

TEST_F(LoginCacheTest, AutomaticLoginOnRestartIsDueForThirtySecondsAfterTheSave) {
    auto fresh = Start(false);
    SignIn(*fresh, "alice", "rt");
    fresh->SetAutomaticLoginOnRestart(true);  // saves; the document still holds 88888888
    EXPECT_TRUE(fresh->GetAutomaticLoginOnRestart());
    // The flag is set, but its age is measured from the time in the loaded document. The initial
    // 88888888 lies far more than thirty seconds back, so the running station does not log itself
    // in again.
    EXPECT_FALSE(fresh->IsAutomaticLoginOnRestartDue());

    auto restarted = Start(true);
    EXPECT_TRUE(restarted->GetAutomaticLoginOnRestart());
    // The timestamp file gives the save time that the restarted station has read from its
    // document.
    const int64_t saved = std::stoll(ReadFile(TimestampPath()));
    EXPECT_TRUE(restarted->IsAutomaticLoginOnRestartDue(saved));
    EXPECT_TRUE(restarted->IsAutomaticLoginOnRestartDue(saved + 30));
    // The window includes both ends, from saved to saved + 30. A time before the save, as after a
    // clock set back, is not due either.
    EXPECT_FALSE(restarted->IsAutomaticLoginOnRestartDue(saved + 31));
    EXPECT_FALSE(restarted->IsAutomaticLoginOnRestartDue(saved - 1));
    // Switching the flag off is saved too, as the restart below shows.
    restarted->SetAutomaticLoginOnRestart(false);
    EXPECT_FALSE(restarted->IsAutomaticLoginOnRestartDue(saved));
    EXPECT_FALSE(Start(true)->GetAutomaticLoginOnRestart());
}

TEST_F(LoginCacheTest, PlainTypeWordSkipsAMissingTimestampFileOnly) {
    const auto document = [](const std::string& type) {
        return "<ServerCache><general><timestamp>5</timestamp><authType>" + type +
               "</authType><dlkzSerialNumber>KZ-7</dlkzSerialNumber><rememberMe>eve</rememberMe>"
               "<enterpriseUser>corp</enterpriseUser></general><users/></ServerCache>";
    };
    WriteCacheXml(document("SIPv2"));
    // No timestamp file has been written in this test yet. With the plain word SIPv2 its absence
    // is accepted, whereas the station-bound form is refused in that case.
    auto plain = Make();
    EXPECT_TRUE(plain->LoadCache());
    // The user name, domain and station name come from the general section alone; the users
    // element is empty.
    EXPECT_EQ(plain->GetUserName(), "eve");
    EXPECT_EQ(plain->GetEnterpriseDomain(), "corp");
    EXPECT_EQ(plain->GetStationName(), "KZ-7");

    std::ofstream(TimestampPath()) << " 5\n";  // trimmed before comparing
    EXPECT_TRUE(Make()->LoadCache());
    // Only a missing file is excused. One that is present must match, so 6 against the document's
    // 5 is refused even with the plain word.
    std::ofstream(TimestampPath(), std::ios::trunc) << "6";
    EXPECT_FALSE(Make()->LoadCache());
    fs::remove(TimestampPath());

    // Older forms of this station are accepted, any other text is not.
    for (const auto& [type, accepted] : std::vector<std::pair<std::string, bool>>{
             {"Legacy6402AABBCCDDEEFF", true},
             {"FMS26402AABBCCDDEEFF", true},
             // A station named in the cache is bound by that name, not by its serial number.
             {"SIPV2KZ-7AABBCCDDEEFF", true},
             {"SIPV26402AABBCCDDEEFF", false},
             {"SIPV", false},
             {"sipv2", false}}) {
        WriteCacheXml(document(type));
        // The timestamp matches in each round, which leaves the type text alone to decide the
        // result.
        std::ofstream(TimestampPath(), std::ios::trunc) << "5";
        EXPECT_EQ(Make()->LoadCache(), accepted) << type;
    }
}
