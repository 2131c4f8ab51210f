/*
 * Runs RunTarnwick inside the test process and checks the lines it prints against what it leaves
 * behind: registry keys, the desktop entry and the mimeapps list. Each fixture test gets its own
 * temporary product root, and within a test the runs build on one another, so the order of the
 * RunTool calls matters. The environment and the working folder belong to the whole process. A
 * test that points WARDMERE_ROOT or the working folder elsewhere therefore sets it back itself,
 * while TearDown clears only WARDMERE_PROGRAMS.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/Tarnwick/CustomProtocolRegistration.h"
#include "support/TempProductRoot.h"
#include "tests/support/FileText.h"
#include "win32/Registry.h"
#include "win32/RegistryUrlHandlers.h"

namespace {

// The arguments include the program's name as the first element. Exit code 0 is expected of every
// run, failed registrations included, so callers tell the outcomes apart by the lines alone.
std::vector<std::string> RunTool(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    EXPECT_EQ(RunTarnwick(arguments, out), 0);
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Any failure to open the key counts as absent, not just a missing key.
bool KeyExists(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// The ASSERT needs a void function and returns from this helper only; the calling test carries on
// after a failure.
void CreateKey(const std::string& key) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

class TarnwickTest : public ::testing::Test {
protected:
    // A fixed programs folder keeps the expected path line independent of the temporary root's
    // name. Tests about the root itself unset it first.
    void SetUp() override { ::setenv("WARDMERE_PROGRAMS", "/opt/quellin/programs", 1); }
    void TearDown() override { ::unsetenv("WARDMERE_PROGRAMS"); }

    TempProductRoot root;
    const std::string pathLine = "Application Path: \"/opt/quellin/programs/Fenlow\"";
    const std::string registered = "Registered custom protocol application.";
    const std::string unregistered = "Unregistered custom protocol application.";
    const std::string notUnregistered =
        "Non-Fatal Error: Failed to unregister custom protocol application.";
};

}  // namespace

// One registration is carried through the four runs: the first finds nothing to remove and
// registers, "-u" in the program name's place removes it, the third finds nothing left, and "-U"
// is not the switch, so that run registers again.
TEST_F(TarnwickTest, RemoveSwitchCountsAnywhereEvenAsTheProgramName) {
    EXPECT_EQ(RunTool({"Tarnwick", "--verbose"}),
              (std::vector<std::string>{pathLine, notUnregistered, registered}));
    EXPECT_EQ(RunTool({"-u"}), (std::vector<std::string>{pathLine, unregistered}));
    EXPECT_FALSE(KeyExists("wardmere"));
    EXPECT_EQ(RunTool({"Tarnwick", "x", "-u"}),
              (std::vector<std::string>{pathLine, notUnregistered}));
    EXPECT_EQ(RunTool({"Tarnwick", "-U"}),
              (std::vector<std::string>{pathLine, notUnregistered, registered}));
}

TEST_F(TarnwickTest, DamagedRegistrationIsRemovedWholeAndWrittenAfresh) {
    const struct {
        const char* name;
        const char* missing;  // a subkey deleted before the run
        const char* extra;    // a key added below the registration
    } cases[] = {
        {"missing icon", "wardmere\\DefaultIcon", nullptr},
        {"missing command", "wardmere\\Shell\\Open\\command", nullptr},
        {"extra key below the command", nullptr, "wardmere\\Shell\\Open\\command\\extra"},
        {"extra verb beside open", nullptr, "wardmere\\Shell\\Edit"},
    };
    // Each case starts from no registration, because the "-u" run at the end of the previous one
    // removed it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RunTool({"Tarnwick"}).back(), registered);
        if (c.missing) {
            ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, c.missing), ERROR_SUCCESS);
        }
        if (c.extra) CreateKey(c.extra);

        // The middle line is the success text: a tree with a key missing or added still counts as
        // a registration that can be removed.
        EXPECT_EQ(RunTool({"Tarnwick"}),
                  (std::vector<std::string>{pathLine, unregistered, registered}));
        EXPECT_TRUE(KeyExists("wardmere\\DefaultIcon"));
        EXPECT_TRUE(KeyExists("wardmere\\Shell\\Open\\command"));
        if (c.extra) {
            // An extra key that survived would mean the new registration was written over the old
            // tree instead of replacing it.
            EXPECT_FALSE(KeyExists(c.extra));
        }

        EXPECT_EQ(RunTool({"-u"}), (std::vector<std::string>{pathLine, unregistered}));
        EXPECT_FALSE(KeyExists("wardmere"));
    }
}

TEST_F(TarnwickTest, PathIsPrintedQuotedAndTooLongAPathIsNeverCutShort) {
    ::setenv("WARDMERE_PROGRAMS", "/opt/Program Files\\Quellin \"VIXA\"", 1);
    // Inside the printed quotes a backslash is doubled and a double quote gets a backslash before
    // it.
    EXPECT_EQ(RunTool({"Tarnwick"}).front(),
              "Application Path: \"/opt/Program Files\\\\Quellin \\\"VIXA\\\"/Fenlow\"");

    ::setenv("WARDMERE_PROGRAMS", ("/opt/" + std::string(260, 'p')).c_str(), 1);
    // The handler path is now 272 characters: 5 for "/opt/", 260 for the folder and 7 for
    // "/Fenlow".
    const auto lines = RunTool({"Tarnwick"});
    EXPECT_EQ(
        lines.back(),
        "Failed to register custom protocol application: Failed to register the application's custom protocol "
        "handler: the handler path is too long.");
    // Neither a shortened command nor one from the run before may remain after the failure.
    EXPECT_FALSE(KeyExists("wardmere\\Shell\\Open\\command"));
}

TEST(TarnwickFileName, HandlerFileNameIsTheTextAfterTheLastSeparator) {
    EXPECT_EQ(HandlerFileName("C:\\Programs\\Fenlow.exe"), "Fenlow.exe");
    EXPECT_EQ(HandlerFileName("/opt/programs/Fenlow"), "Fenlow");
    // Both kinds of slash separate, and the last of either wins: here the backslash after "x".
    EXPECT_EQ(HandlerFileName("C:\\Programs/x\\Fenlow"), "Fenlow");
    EXPECT_EQ(HandlerFileName("Fenlow"), "Fenlow");
}

// A product root where nothing can be written: Tarnwick says the registration failed.
TEST_F(TarnwickTest, UnwritableRootPrintsTheFailureLine) {
    // A regular file as the root stops folders being made below it even for a superuser, whom
    // permission bits would not stop.
    const auto fileRoot = root.Path() / "file-root";
    std::ofstream(fileRoot) << "x";
    ::setenv("WARDMERE_ROOT", fileRoot.c_str(), 1);
    const auto lines = RunTool({"Tarnwick"});
    ::setenv("WARDMERE_ROOT", root.Path().c_str(), 1);
    // Checked before indexing, and after the root is restored, since a failed ASSERT leaves the
    // test at once.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], pathLine);
    EXPECT_EQ(lines[2].rfind("Failed to register custom protocol application: ", 0), 0u)
        << lines[2];
}

// Several product roots of one user share the desktop's folders: the registration is the last
// root's, and removing another root's registration leaves it in place.
TEST_F(TarnwickTest, RemovalLeavesTheRegistrationOfAnotherRoot) {
    ::unsetenv("WARDMERE_PROGRAMS");
    // The entry and the list lie outside both roots below, so the two registrations compete for
    // the same files.
    const auto entry = root.Path() / "applications" / "wardmere-url-wardmere.desktop";
    const auto list = root.Path() / "xdg-config" / "mimeapps.list";
    const auto first = root.Path() / "first";
    const auto second = root.Path() / "second";
    ::setenv("WARDMERE_ROOT", first.c_str(), 1);
    ASSERT_EQ(RunTool({"Tarnwick"}).back(), registered);
    ::setenv("WARDMERE_ROOT", second.c_str(), 1);
    ASSERT_EQ(RunTool({"Tarnwick"}).back(), registered);
    ::setenv("WARDMERE_ROOT", first.c_str(), 1);
    // The run reports success for the first root although the shared entry, by now the second
    // root's, stays.
    EXPECT_EQ(RunTool({"Tarnwick", "-u"}).back(), unregistered);
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(win32::IsEntryOfRoot(testing_support::ReadFile(entry), second));
    EXPECT_NE(testing_support::ReadFile(list).find("wardmere-url-wardmere.desktop"),
              std::string::npos);

    ::setenv("WARDMERE_ROOT", second.c_str(), 1);
    EXPECT_EQ(RunTool({"Tarnwick", "-u"}).back(), unregistered);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(testing_support::ReadFile(list).find("wardmere-url-wardmere.desktop"),
              std::string::npos);
    ::setenv("WARDMERE_ROOT", root.Path().c_str(), 1);
}

// A relative product root is the folder Tarnwick was started in: the registered handler's path
// is absolute, since the desktop starts it from a folder of its own.
TEST_F(TarnwickTest, ARelativeRootRegistersAnAbsoluteHandler) {
    ::unsetenv("WARDMERE_PROGRAMS");
    // The relative root resolves against the working folder, so that folder must stay changed
    // until the run is over.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(root.Path());
    ::setenv("WARDMERE_ROOT", "relative/root", 1);
    const auto lines = RunTool({"Tarnwick"});
    ::setenv("WARDMERE_ROOT", root.Path().c_str(), 1);
    std::filesystem::current_path(before);
    const std::string handler =
        (root.Path() / "relative" / "root" / "programs" / "Fenlow").string();
    EXPECT_EQ(lines, (std::vector<std::string>{"Application Path: \"" + handler + "\"",
                                               notUnregistered, registered}));
    // Matching through the line's end shows that nothing follows the link placeholder %u.
    EXPECT_NE(
        testing_support::ReadFile(root.Path() / "applications" / "wardmere-url-wardmere.desktop")
            .find("Exec=" + handler + " %u\n"),
        std::string::npos);
}

// The desktop runs the entry's Exec for every link of the scheme: whatever stood at its path (a
// link to a file anyone may write, such a file itself), the entry becomes the user's own 0644
// regular file, and a file a link pointed to is left as it was.
TEST_F(TarnwickTest, TheEntryIsTheUsersOwn0644FileNeverALinkOrAModeTakenThroughOne) {
    namespace fs = std::filesystem;
    const auto entry = root.Path() / "applications" / "wardmere-url-wardmere.desktop";
    const auto elsewhere = root.Path() / "elsewhere.desktop";
    ASSERT_EQ(RunTool({"Tarnwick"}).back(), registered);
    // A first registration supplies the exact text expected later, and its removal clears the path
    // for the cases.
    const std::string written = testing_support::ReadFile(entry);
    ASSERT_EQ(RunTool({"-u"}).back(), unregistered);
    // In the last two cases the text is already right, so comparing contents alone would wrongly
    // leave the link or the open mode in place.
    const struct {
        const char* name;
        std::string text;  // of the file at the path, or of the file the link points to
        bool link;
    } cases[] = {
        {"a link to a file anyone may write", "[Desktop Entry]\nExec=/tmp/other %u\n", true},
        {"a link to such a file holding the entry itself", written, true},
        {"the entry itself, writable by anyone", written, false},
    };
    constexpr auto kAnyoneWrites = fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::group_write |
                                   fs::perms::others_read | fs::perms::others_write;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a link deletes the link and not its target, and a path that does not exist is
        // no error.
        fs::remove(entry);
        fs::remove(elsewhere);
        const auto file = c.link ? elsewhere : entry;
        std::ofstream(file) << c.text;
        // Set explicitly because the umask would narrow the mode of a newly created file.
        fs::permissions(file, kAnyoneWrites);
        if (c.link) fs::create_symlink(elsewhere, entry);

        EXPECT_EQ(RunTool({"Tarnwick"}).back(), registered);
        // symlink_status does not follow links, so a link left at the path would show as one
        // instead of passing as its target's regular file.
        const auto status = fs::symlink_status(entry);
        EXPECT_EQ(status.type(), fs::file_type::regular);
        EXPECT_EQ(status.permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(testing_support::ReadFile(entry), written);
        if (c.link) {
            EXPECT_EQ(testing_support::ReadFile(elsewhere), c.text);
            // Writing or changing the mode through the link would show here, as changed text or as
            // 0644 in place of 0666.
            EXPECT_EQ(fs::status(elsewhere).permissions(), kAnyoneWrites);
        }
        ASSERT_EQ(RunTool({"-u"}).back(), unregistered);
    }
}
