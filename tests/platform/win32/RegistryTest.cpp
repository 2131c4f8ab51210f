/*
 * Runs the Win32 registry calls, the RegKey wrapper and the URL handler functions against stores
 * kept as files under a temporary product root. A write goes from an open HKEY to the store, and
 * changes to a URL scheme below HKEY_CLASSES_ROOT also bring a .desktop entry and a line in
 * mimeapps.list into step. Some tests drive that whole path, while others call the translation and
 * file steps directly with prepared input. Where things are stored depends on environment
 * variables, which the whole process shares, so a test sets up its root before its first registry
 * call.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "Brisolt/RegKey.h"
#include "support/TempProductRoot.h"
#include "tests/platform/win32/HelperProcess.h"
#include "tests/support/FileText.h"
#include "win32/Registry.h"
#include "win32/RegistryUrlHandlers.h"

namespace {

// Returns the status instead of checking it, because several tests expect the write to fail. A
// null name writes the key's default value. The size counts the terminating null, so "a longer
// text" with 13 characters is stored as 14 bytes.
LSTATUS SetString(HKEY key, const char* name, const std::string& value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

// The caller owns the returned handle and closes it. A failure is recorded without stopping the
// test, and the result is then null unless the call filled it in.
HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS,
            DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, access, nullptr, &key, disposition),
              ERROR_SUCCESS)
        << path;
    return key;
}

// Both processes add 40 values to one key at the same time. If a writer saved a stale copy of the
// store, names added by the other would vanish, so all 80 are read back at the end.
TEST(Registry, ValueWrittenByOneProcessIsReadByAnotherAndConcurrentWritersKeepAll) {
    TempProductRoot root;
    // Started before the loop so that the two writers can overlap. The arguments give the name
    // prefix and the count, which produce child0 to child39.
    HelperProcess writer({"write-registry", "child", "40"});
    for (int i = 0; i < 40; ++i) {
        // Opened and closed again on every pass, so the parent keeps going back to the shared key
        // while the child writes, instead of working through one long-lived handle.
        HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quellin\\Shared");
        const DWORD value = static_cast<DWORD>(i);
        const std::string name = "parent" + std::to_string(i);
        EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&value), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The child has to report completion and exit with 0 before anything is read, otherwise a
    // value not yet written would look like a lost one.
    EXPECT_EQ(writer.ReadLine(), "done");
    EXPECT_EQ(writer.Wait(), 0);

    RegKey shared;
    // The path differs in case from the one used for writing, so this also proves that key lookup
    // ignores case.
    ASSERT_TRUE(shared.Open(HKEY_LOCAL_MACHINE, "software\\QUELLIN\\shared", KEY_READ, false));
    for (int i = 0; i < 40; ++i) {
        for (const char* who : {"child", "parent"}) {
            // 99 lies outside the written range of 0 to 39, so a read that leaves the variable
            // untouched cannot pass the comparison.
            DWORD value = 99;
            EXPECT_TRUE(shared.GetDWORD(who + std::to_string(i), value)) << who << i;
            EXPECT_EQ(value, static_cast<DWORD>(i));
        }
    }
}

TEST(Registry, KeysAndValuesBehaveAsOnWindows) {
    TempProductRoot root;
    DWORD disposition = 0;
    // This handle stays open until the end of the test, because the deletion checks below need a
    // handle to a key that has gone.
    HKEY app = Create(HKEY_CURRENT_USER, "Software\\App\\Settings", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The same path in another case must find the existing key. Only the disposition matters here,
    // so the second handle is closed at once.
    RegCloseKey(Create(HKEY_CURRENT_USER, "SOFTWARE\\APP\\settings", KEY_ALL_ACCESS, &disposition));
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

    EXPECT_EQ(SetString(app, nullptr, "default"), ERROR_SUCCESS);
    EXPECT_EQ(SetString(app, "Name", "a longer text"), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With a null buffer the call only reports type and size. The value was written as "Name" and
    // is found as "name".
    EXPECT_EQ(RegQueryValueExA(app, "name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 14u);
    char small[4];
    // The size goes in as the buffer's capacity and comes out as the size needed: 4 goes in, 14
    // comes back with ERROR_MORE_DATA.
    size = sizeof small;
    EXPECT_EQ(
        RegQueryValueExA(app, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(RegQueryValueExA(app, "Missing", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);

    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\App\\Settings", 0, KEY_READ, &readOnly),
              ERROR_SUCCESS);
    // Access belongs to the handle, not to the key: this write is refused although app, open on
    // the same key, was allowed to write.
    EXPECT_EQ(SetString(readOnly, "Name", "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &readOnly),
              ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\App"),
              ERROR_ACCESS_DENIED);  // has a subkey
    // Removes App together with its Settings subkey, which the plain delete above refused to do,
    // even though app is still open on Settings.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\App"), ERROR_SUCCESS);
    // The handle outlives its key: using it reports the deletion, closing it still succeeds once,
    // and only the second close finds the handle invalid.
    EXPECT_EQ(SetString(app, "Name", "x"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(app), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(app), ERROR_INVALID_HANDLE);
}

TEST(Registry, ProductKeysStoreCounters) {
    TempProductRoot root;
    RegKey video;
    // The last argument decides whether a missing key is created. With false the call fails on the
    // fresh root, with true the next line creates the key.
    EXPECT_FALSE(video.Reg(QXHReg::QXHREG_VIDEO, "", KEY_ALL_ACCESS, 0, false));
    ASSERT_TRUE(video.Reg(QXHReg::QXHREG_VIDEO, "", KEY_ALL_ACCESS, 0, true));
    EXPECT_TRUE(video.SetDWORD("Hangs", 3));
    EXPECT_TRUE(video.SetString("Note", "0123456789"));
    // A second object opened while the first is still open must see the values just written,
    // without video being closed first.
    RegKey reader;
    ASSERT_TRUE(reader.Reg(QXHReg::QXHREG_VIDEO, "", KEY_READ, 0, false));
    DWORD hangs = 0;
    EXPECT_TRUE(reader.GetDWORD("Hangs", hangs));
    EXPECT_EQ(hangs, 3u);
    std::string text;
    // The last argument caps the characters returned: of the ten in the note, the first four are
    // kept and 4 is the result.
    EXPECT_EQ(reader.GetString("Note", text, 4), 4u);
    EXPECT_EQ(text, "0123");
    EXPECT_EQ(reader.GetString("Hangs", text, 260), 0u);  // not text
    EXPECT_FALSE(reader.SetDWORD("Hangs", 4));            // read access only
}

// Sets an environment variable (or unsets it for nullptr) for the scope.
class ScopedEnv {
public:
    // The old value is copied before the change, since the pointer from getenv may not survive a
    // later setenv. The name is kept as a pointer only, so it must outlive the object; the callers
    // here pass literals.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = ::getenv(name)) m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Puts the old value back, or unsets the variable if it was not set before. Several of these
    // in one scope are undone in reverse order of declaration.
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    // Empty means the variable was unset, which differs from a variable set to an empty string.
    std::optional<std::string> m_old;
};

// Follows one scheme from its keys to the desktop files and back. The command is written first and
// the "URL Protocol" value last, so the entry may appear only with that final write.
TEST(Registry, UrlProtocolKeysKeepADesktopEntry) {
    TempProductRoot root;
    // The scheme is part of the file name, which is how each registered scheme gets an entry of
    // its own.
    const auto entry = root.Path() / "applications" / "wardmere-url-wardmere.desktop";
    HKEY scheme = Create(HKEY_CLASSES_ROOT, "wardmere");
    EXPECT_EQ(SetString(scheme, nullptr, "URL:wardmere Protocol"), ERROR_SUCCESS);
    HKEY command = Create(scheme, "Shell\\Open\\command");
    EXPECT_EQ(SetString(command, nullptr, "\"/opt/ward mere/Fenlow\" \"%1\""), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(entry));  // not a URL protocol yet
    EXPECT_EQ(SetString(scheme, "URL Protocol", ""), ERROR_SUCCESS);
    ASSERT_TRUE(std::filesystem::exists(entry));
    const std::string content = testing_support::ReadFile(entry);
    // The program keeps its quotes because its path contains a space, and the registry's "%1"
    // placeholder becomes the desktop's %u.
    EXPECT_NE(content.find("Exec=\"/opt/ward mere/Fenlow\" %u\n"), std::string::npos) << content;
    // Marked as this root's: another root's removal leaves it alone.
    EXPECT_TRUE(win32::IsEntryOfRoot(content, root.Path())) << content;
    EXPECT_FALSE(win32::IsEntryOfRoot(content, root.Path() / "other")) << content;
    // The scheme must also be named in the list, directly below the section heading, for the entry
    // to be the default handler.
    EXPECT_NE(testing_support::ReadFile(root.Path() / "xdg-config" / "mimeapps.list")
                  .find("[Default Applications]\nx-scheme-handler/wardmere="
                        "wardmere-url-wardmere.desktop\n"),
              std::string::npos);
    EXPECT_NE(content.find("MimeType=x-scheme-handler/wardmere;\n"), std::string::npos) << content;
    EXPECT_NE(content.find("Name=URL:wardmere Protocol\n"), std::string::npos) << content;
    RegCloseKey(command);

    // The applications key exists on every system; removal leaves it alone.
    HKEY applications = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Applications", 0, KEY_READ, &applications),
              ERROR_SUCCESS);
    RegCloseKey(applications);

    // Deleting the command key alone is enough to withdraw the entry, although the scheme key and
    // its "URL Protocol" value are still there.
    EXPECT_EQ(RegDeleteKeyA(scheme, "Shell\\Open\\command"), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(entry));
    RegCloseKey(scheme);
}

// What a desktop reads back from each Exec value is exactly the registered program and its
// arguments; a command no entry can carry safely is refused with its reason.
TEST(RegistryUrlHandlers, CommandsBecomeExecValuesThatReadBackExactly) {
    const struct {
        // The three strings are the description, the registered command and the program's path. If
        // the path is empty, the program is taken from the command by splitting it into words.
        win32::UrlHandler handler;
        // Two layers of escaping apply. Inside quotes a $ becomes \$, and the entry's string
        // format then doubles the backslash, giving \\$; a single backslash therefore ends up as
        // four. A literal percent sign is doubled, so 100% is written as 100%%. Line breaks and
        // tabs need only the string layer, as \n, \r and \t.
        std::optional<std::string> exec;  // as written in the entry
        // Undoing both layers must give back the program and arguments unchanged, with %u left in
        // place for the address.
        std::vector<std::string> words;   // as a desktop reads it
    } cases[] = {
        {{"", "\"/opt/x/Fenlow\" \"%1\"", ""}, "/opt/x/Fenlow %u", {"/opt/x/Fenlow", "%u"}},
        {{"", "/opt/x/Fenlow -a;b %1", ""},
         "/opt/x/Fenlow \"-a;b\" %u",
         {"/opt/x/Fenlow", "-a;b", "%u"}},
        {{"", "\"/a b/c$d\" \"100%\"", ""}, "\"/a b/c\\\\$d\" 100%%", {"/a b/c$d", "100%"}},
        {{"", "\"C:\\Program Files\\Fenlow.exe\" \"%1\"", ""},
         "\"C:\\\\\\\\Program Files\\\\\\\\Fenlow.exe\" %u",
         {"C:\\Program Files\\Fenlow.exe", "%u"}},
        // Written from the handler's path itself: a double quote or a line break in a product
        // root stays inside the one word.
        {{"", "\"/h/x\" \"y/programs/Fenlow\" \"%1\"", "/h/x\" \"y/programs/Fenlow"},
         "\"/h/x\\\\\" \\\\\"y/programs/Fenlow\" %u",
         {"/h/x\" \"y/programs/Fenlow", "%u"}},
        {{"", "\"/h/a\rb\nc\td/Fenlow\" \"%1\"", "/h/a\rb\nc\td/Fenlow"},
         "\"/h/a\\rb\\nc\\td/Fenlow\" %u",
         {"/h/a\rb\nc\td/Fenlow", "%u"}},
        {{"", "\"/h/`id`$(id);'x'/Fenlow\" \"%1\"", "/h/`id`$(id);'x'/Fenlow"},
         "\"/h/\\\\`id\\\\`\\\\$(id);'x'/Fenlow\" %u",
         {"/h/`id`$(id);'x'/Fenlow", "%u"}},
        // Refused: a relative program, '=' or '%' in the program, a control character with no
        // escape.
        {{"", "\"rel/programs/Fenlow\" \"%1\"", "rel/programs/Fenlow"}, std::nullopt, {}},
        {{"", "\"/h/a=b/Fenlow\" \"%1\"", "/h/a=b/Fenlow"}, std::nullopt, {}},
        {{"", "\"/h/100%u/Fenlow\" \"%1\"", "/h/100%u/Fenlow"}, std::nullopt, {}},
        {{"",
          "\"/h/a\x1b"
          "b/Fenlow\" \"%1\"",
          "/h/a\x1b"
          "b/Fenlow"},
         std::nullopt,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler.command);
        std::string why;
        const auto exec = win32::DesktopExecForHandler(c.handler, &why);
        EXPECT_EQ(exec, c.exec);
        // A refusal must explain itself, and there is no Exec value to split into words, so the
        // rest of the pass is skipped.
        if (!exec) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(win32::DesktopExecWords(*exec), c.words);
    }
    // A scheme starts with a letter and goes on with letters, digits, plus, dot or hyphen. As it
    // becomes part of a file name, a slash must not get through.
    EXPECT_TRUE(win32::IsValidScheme("wardmere"));
    EXPECT_TRUE(win32::IsValidScheme("x-app.v2+ok"));
    EXPECT_FALSE(win32::IsValidScheme("../evil"));
    EXPECT_FALSE(win32::IsValidScheme("9abc"));
}

TEST(RegistryUrlHandlers, EntriesGoWhereTheDesktopLooksWhateverTheRoot) {
    TempProductRoot scratch;  // a home of our own: nothing reaches the real user's folders
    const auto home = scratch.Path();
    // Kept in named strings because the table below stores pointers into them.
    const std::string data = (home / "data").string();
    const std::string config = (home / "conf").string();
    // Declared after scratch, so HOME is restored before the temporary folder goes.
    ScopedEnv homeEnv("HOME", home.c_str());
    const struct {
        const char* xdgDataHome;
        const char* xdgConfigHome;
        std::filesystem::path folder;
        std::filesystem::path list;
    } cases[] = {
        {data.c_str(), config.c_str(), home / "data" / "applications",
         home / "conf" / "mimeapps.list"},
        {nullptr, nullptr, home / ".local" / "share" / "applications",
         home / ".config" / "mimeapps.list"},
        // not absolute: ignored
        {"relative/data", "relative/conf", home / ".local" / "share" / "applications",
         home / ".config" / "mimeapps.list"},
    };
    // The expected folders are the same with a product root and without one, since they depend on
    // the XDG variables and HOME alone. The cast gives both list elements one type, which the loop
    // needs.
    for (const char* root : {home.c_str(), static_cast<const char*>(nullptr)}) {
        ScopedEnv rootEnv("WARDMERE_ROOT", root);
        for (const auto& c : cases) {
            // Both variables are restored at the end of each pass, so no case sees the settings of
            // the one before.
            ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
            ScopedEnv xdgConfig("XDG_CONFIG_HOME", c.xdgConfigHome);
            EXPECT_EQ(win32::UrlHandlerEntryFolder(), c.folder)
                << (c.xdgDataHome ? c.xdgDataHome : "unset");
            EXPECT_EQ(win32::MimeAppsListFile(), c.list);
        }
    }

    // From here on no product root is set, so the store falls back to a default place below HOME.
    ScopedEnv root("WARDMERE_ROOT", nullptr);
    ScopedEnv xdgConfig("XDG_CONFIG_HOME", config.c_str());
    // A registration under the default root reaches the desktop's folder.
    ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
    HKEY scheme = Create(HKEY_CLASSES_ROOT, "wardmere");
    // The reverse of the order used in the earlier protocol test: the marker comes first and the
    // command last. The entry must exist once both are there, whichever was written last.
    EXPECT_EQ(SetString(scheme, "URL Protocol", ""), ERROR_SUCCESS);
    HKEY command = Create(scheme, "Shell\\Open\\command");
    EXPECT_EQ(SetString(command, nullptr, "\"/opt/wardmere/Fenlow\" \"%1\""), ERROR_SUCCESS);
    RegCloseKey(command);
    const auto entry = home / "data" / "applications" / "wardmere-url-wardmere.desktop";
    EXPECT_TRUE(std::filesystem::exists(entry));
    // XDG_DATA_HOME moves the entry but not the store: the registry stays below .local/share in
    // HOME, and no second applications folder appears beside it.
    EXPECT_TRUE(std::filesystem::exists(home / ".local" / "share" / "wardmere" / "registry"));
    EXPECT_FALSE(std::filesystem::exists(home / ".local" / "share" / "wardmere" / "applications"));
    const auto list = home / "conf" / "mimeapps.list";
    EXPECT_NE(testing_support::ReadFile(entry).find("Exec=/opt/wardmere/Fenlow %u\n"),
              std::string::npos);  // the default root needs no WARDMERE_ROOT
    EXPECT_NE(testing_support::ReadFile(list).find(
                  "x-scheme-handler/wardmere=wardmere-url-wardmere.desktop"),
              std::string::npos);
    // Deleting the whole scheme withdraws the entry and its line in the list, even while a handle
    // to the scheme is open.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "wardmere"), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(testing_support::ReadFile(list).find("wardmere"), std::string::npos);
    RegCloseKey(scheme);
}

// The user's list keeps every line that is not ours; ours name exactly the registered schemes.
TEST(RegistryUrlHandlers, DefaultApplicationListChangesOnlyOurLines) {
    // Maps a scheme to the file name of its entry, the two halves of a line in the list.
    const std::map<std::string, std::string> ours{{"wardmere", "wardmere-url-wardmere.desktop"}};
    const struct {
        const char* before;
        // Schemes that must have a line afterwards. A new line goes directly below the section
        // heading, and replaces an existing line for that scheme even if its case differs, as with
        // WARDMERE.
        std::map<std::string, std::string> wanted;
        // Entry names to take out wherever they are listed. From
        // a.desktop;wardmere-url-gone.desktop;b.desktop; the other two remain, while a line that
        // named nothing else disappears.
        std::set<std::string> unnamed;
        // The complete expected text, so unrelated sections and their order are checked too. Input
        // that is already right comes back unchanged, and a last line without a line break gets
        // one before the section is added.
        const char* after;
    } cases[] = {
        {"",
         ours,
         {},
         "[Default Applications]\nx-scheme-handler/wardmere=wardmere-url-wardmere.desktop\n"},
        {"[Added Associations]\ntext/plain=ed.desktop;\n[Default Applications]\n"
         "text/html=firefox.desktop\nx-scheme-handler/WARDMERE=old.desktop\n",
         ours,
         {},
         "[Added Associations]\ntext/plain=ed.desktop;\n[Default Applications]\n"
         "x-scheme-handler/wardmere=wardmere-url-wardmere.desktop\ntext/html=firefox.desktop\n"},
        {"[Default Applications]\nx-scheme-handler/gone=wardmere-url-gone.desktop\n"
         "x-scheme-handler/https=firefox.desktop\n",
         {},
         {"wardmere-url-gone.desktop"},
         "[Default Applications]\nx-scheme-handler/https=firefox.desktop\n"},
        // Another root's entry, and a list that names ours among others.
        {"[Default Applications]\nx-scheme-handler/other=wardmere-url-other.desktop\n"
         "x-scheme-handler/gone=a.desktop;wardmere-url-gone.desktop;b.desktop;\n",
         {},
         {"wardmere-url-gone.desktop"},
         "[Default Applications]\nx-scheme-handler/other=wardmere-url-other.desktop\n"
         "x-scheme-handler/gone=a.desktop;b.desktop;\n"},
        {"[Default Applications]\nx-scheme-handler/wardmere=wardmere-url-wardmere.desktop\n",
         ours,
         {},
         "[Default Applications]\nx-scheme-handler/wardmere=wardmere-url-wardmere.desktop\n"},
        {"text/x=y",
         ours,
         {},
         "text/x=y\n[Default Applications]\nx-scheme-handler/wardmere=wardmere-url-wardmere.desktop\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::MimeAppsWithSchemeDefaults(c.before, c.wanted, c.unnamed), c.after)
            << c.before;
}

}  // namespace

// A product root that is a file, or a registry folder the user may not write: every change
// returns a real error, never ERROR_SUCCESS for an edit that never ran.
TEST(Registry, WritesIntoAnUnwritableRootReturnAnError) {
    TempProductRoot root;
    const auto fileRoot = root.Path() / "not-a-folder";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the root is pointed at it.
    std::ofstream(fileRoot) << "x";
    ::setenv("WARDMERE_ROOT", fileRoot.c_str(), 1);
    HKEY key = nullptr;
    // Only failure is required, not a particular code, because the error depends on what the file
    // system reports.
    EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quellin", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(key, nullptr);
    // A predefined key needs no create call first, so this reaches the write path on its own, as
    // the tree deletion below does for deletes.
    EXPECT_NE(SetString(HKEY_CURRENT_USER, "v", "x"), ERROR_SUCCESS);
    EXPECT_NE(RegDeleteTreeA(HKEY_CURRENT_USER, nullptr), ERROR_SUCCESS);
    ::setenv("WARDMERE_ROOT", root.Path().c_str(), 1);

    if (::geteuid() == 0) return;  // permissions do not hold back root
    // Created here so that its permissions can be restricted before a registry call uses it.
    std::filesystem::create_directories(root.Path() / "registry");
    // Read and execute still allow the folder to be listed and entered, so it is the missing write
    // permission that has to cause the errors.
    std::filesystem::permissions(root.Path() / "registry", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_exec);
    EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quellin", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_NE(SetString(HKEY_CURRENT_USER, "v", "x"), ERROR_SUCCESS);
    // Restored so that files in the folder can be created and deleted again when the root is
    // cleaned up.
    std::filesystem::permissions(root.Path() / "registry", std::filesystem::perms::owner_all);
}

// The desktop entry is part of a URL protocol: when it cannot be written (a folder stands in its
// place), the registration reports the failure and the list names no entry for the scheme.
TEST(Registry, UrlProtocolWhoseDesktopEntryCannotBeWrittenFails) {
    TempProductRoot root;
    const auto folder = root.Path() / "applications";
    // A folder under the entry's exact name means that no regular file can be put there.
    std::filesystem::create_directories(folder / "wardmere-url-wardmere.desktop");
    HKEY scheme = Create(HKEY_CLASSES_ROOT, "wardmere");
    HKEY command = Create(scheme, "Shell\\Open\\command");
    // Succeeds because the scheme has no "URL Protocol" value yet, so no entry is due. The next
    // write makes it due and has to carry the failure back to its caller.
    EXPECT_EQ(SetString(command, nullptr, "\"/opt/Fenlow\" \"%1\""), ERROR_SUCCESS);
    EXPECT_NE(SetString(scheme, "URL Protocol", ""), ERROR_SUCCESS);
    // The obstacle must survive: a failed registration may not clear away something it did not
    // write.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "wardmere-url-wardmere.desktop"));
    EXPECT_EQ(testing_support::ReadFile(root.Path() / "xdg-config" / "mimeapps.list")
                  .find("x-scheme-handler/wardmere"),
              std::string::npos);
    RegCloseKey(command);
    RegCloseKey(scheme);
}

namespace {
// Every file below a folder whose name ends in ".lock".
std::vector<std::string> LockFilesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    // With an error code, a folder that is missing or cannot be opened gives an empty result
    // instead of an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
        if (e.path().extension() == ".lock") found.push_back(e.path().string());
    return found;
}
}  // namespace

// The user's list may be a link into their own settings: it is written where it lies. Only the
// entries this root wrote are named or un-named; another root's stay, and nothing of ours (a
// lock file) is left beside the user's files.
TEST(RegistryUrlHandlers, TheUserListIsWrittenThroughItsLinkForOurEntriesOnly) {
    TempProductRoot root;
    const auto home = root.Path() / "home";
    const auto folder = home / "data" / "applications";
    const auto settings = home / "dotfiles" / "mimeapps.list";
    const auto list = home / "conf" / "mimeapps.list";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(settings.parent_path());
    std::filesystem::create_directories(list.parent_path());
    std::ofstream(settings) << "[Default Applications]\n"
                               "x-scheme-handler/other=wardmere-url-other.desktop\n";
    // The target is relative to the link's own folder, so from conf it leads to the file in
    // dotfiles.
    std::filesystem::create_symlink("../dotfiles/mimeapps.list", list);
    // Another product root of the same user registered "other".
    std::ofstream(folder / "wardmere-url-other.desktop")
        << "[Desktop Entry]\nExec=/srv/other/programs/Fenlow %u\nX-Wardmere-Root=/srv/other\n";

    win32::UrlHandler fenlow{"URL:wardmere Protocol", "\"/opt/Fenlow\" \"%1\"", "/opt/Fenlow"};
    // The last two arguments are the handlers registered before and after the change. Going from
    // none to wardmere adds an entry; the later call with the two swapped removes it.
    ASSERT_TRUE(win32::SyncUrlHandlerEntries(folder, list, {}, {{"wardmere", fenlow}}));
    // Replacing the list by renaming a new file over its path would turn the link into a regular
    // file and leave the linked settings stale.
    EXPECT_TRUE(std::filesystem::is_symlink(list));
    EXPECT_EQ(testing_support::ReadFile(settings),
              "[Default Applications]\n"
              "x-scheme-handler/wardmere=wardmere-url-wardmere.desktop\n"
              "x-scheme-handler/other=wardmere-url-other.desktop\n");
    EXPECT_EQ(LockFilesBelow(home), std::vector<std::string>{});

    // Nothing registered any more: our entry goes, the other root's stays with its line.
    ASSERT_TRUE(win32::SyncUrlHandlerEntries(folder, list, {{"wardmere", fenlow}}, {}));
    EXPECT_FALSE(std::filesystem::exists(folder / "wardmere-url-wardmere.desktop"));
    EXPECT_TRUE(std::filesystem::exists(folder / "wardmere-url-other.desktop"));
    EXPECT_EQ(testing_support::ReadFile(settings),
              "[Default Applications]\nx-scheme-handler/other=wardmere-url-other.desktop\n");
    EXPECT_TRUE(std::filesystem::is_symlink(list));
    EXPECT_EQ(LockFilesBelow(home), std::vector<std::string>{});
}

// Damaged stores are reported as ERROR_INVALID_DATA by every call, never an abort.
TEST(Registry, DamagedStoresAreRefusedWithoutAbort) {
    // The brackets balance, so this is well-formed JSON whose only problem is its depth. A parser
    // that recurses once per level could run out of stack on it.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // Puts the same nesting into an extra member of an otherwise plain key, so the depth must also
    // be caught below the top level.
    const std::string deepInKeys =
        "{\"keys\":{\"a\":{\"name\":\"a\",\"values\":{},\"x\":" + deep + "}}}";
    // Moves from text that is not JSON to wrong or missing parts ever further inside: the keys, a
    // key's name and values, then a value's type and data. The last two point into the strings
    // above, which must outlive the table.
    const char* cases[] = {
        "not json",
        "[]",
        "{\"keys\": 5}",
        "{\"keys\": {\"software\": 5}}",
        "{\"keys\": {\"software\": {\"name\": 5, \"values\": {}}}}",
        "{\"keys\": {\"software\": {\"name\": \"Software\"}}}",
        "{\"keys\": {\"software\": {\"name\": \"Software\", \"values\": []}}}",
        "{\"keys\": {\"software\": {\"name\": \"Software\", \"values\": {\"v\": 1}}}}",
        "{\"keys\": {\"software\": {\"name\": \"Software\", \"values\": {\"v\": {\"name\": \"v\", \"type\": 1, "
        "\"data\": \"zz\"}}}}}",
        "{\"keys\": {\"software\": {\"name\": \"Software\", \"values\": {\"v\": {\"name\": \"v\", \"type\": 1, "
        "\"data\": \"abc\"}}}}}",
        "{\"keys\": {\"software\": {\"name\": \"Software\", \"values\": {\"v\": {\"name\": \"v\", \"type\": -1, "
        "\"data\": \"61\"}}}}}",
        "{\"keys\": {\"software\": {\"name\": \"Software\", \"values\": {\"v\": {\"name\": \"v\", \"type\": \"1\", "
        "\"data\": \"61\"}}}}}",
        "{\"rootValues\": 7}",
        "{\"rootValues\": {\"v\": {\"name\": \"v\", \"type\": 1, \"data\": 61}}}",
        deep.c_str(),
        deepInKeys.c_str(),
    };
    for (const char* text : cases) {
        // A fresh root for each text. The store's path is asked for only after this, since it
        // depends on the root.
        TempProductRoot root;
        const auto store = win32::RegistryStoreFile(HKEY_CURRENT_USER);
        std::filesystem::create_directories(std::filesystem::path(store).parent_path());
        std::ofstream(store) << text;
        // Shortened because the nested texts run to about ten thousand characters and would swamp
        // a failure message.
        const std::string label = std::string(text).substr(0, 80);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key),
                  ERROR_INVALID_DATA)
            << label;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_INVALID_DATA)
            << label;
        DWORD size = 0;
        // Query and set go straight to the predefined key, so they must notice the damage
        // themselves, without an earlier open having reported it.
        EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "v", nullptr, nullptr, nullptr, &size),
                  ERROR_INVALID_DATA)
            << label;
        EXPECT_EQ(SetString(HKEY_CURRENT_USER, "v", "x"), ERROR_INVALID_DATA) << label;
    }
    // A folder or a FIFO at the store's path: refused at once, never read or waited on.
    for (const bool fifo : {false, true}) {
        TempProductRoot root;
        const std::filesystem::path store = win32::RegistryStoreFile(HKEY_CURRENT_USER);
        std::filesystem::create_directories(store.parent_path());
        // Opening a FIFO for reading normally blocks until a writer appears, so a call that simply
        // opened the path would hang the test here instead of failing.
        if (fifo)
            ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
        else
            std::filesystem::create_directory(store);
        HKEY key = nullptr;
        // Any error will do here, unlike the damaged texts above, which must give
        // ERROR_INVALID_DATA.
        EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_SUCCESS)
            << fifo;
        EXPECT_NE(SetString(HKEY_CURRENT_USER, "v", "x"), ERROR_SUCCESS) << fifo;
    }
}
