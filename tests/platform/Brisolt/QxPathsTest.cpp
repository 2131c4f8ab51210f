#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Anvelle/LogCapture.h"
#include "Brisolt/IniUtils.h"
#include "Brisolt/QxPaths.h"
#include "support/TempProductRoot.h"

namespace {

TEST(QxPaths, FoldersLieUnderTheProductRootAndExist) {
    TempProductRoot root;
    const struct {
        int id;
        const char* folder;
    } cases[] = {
        {QXHPath::QXHPATH_INSTALL, "install"},    {QXHPath::QXHPATH_PROGRAM_DATA, "programdata"},
        {QXHPath::QXHPATH_MEDIA, "media"},        {QXHPath::QXHPATH_PROGRAMS, "programs"},
        {QXHPath::QXHPATH_USER_DATA, "userdata"}, {QXHPath::QXHPATH_MONITOR, "monitor"},
        {QXHPath::QXHPATH_LOGS, "logs"},          {QXHPath::QXHPATH_REGISTRY, "registry"},
        {QXHPath::QXHPATH_RUNTIME, "run"},        {QXHPath::QXHPATH_APPLICATIONS, "applications"},
    };
    ::unsetenv("WARDMERE_PROGRAMS");
    for (const auto& c : cases) {
        const auto path = QxPaths::PathStr(c.id, false);
        EXPECT_EQ(path, root.Path() / c.folder) << c.id;
        EXPECT_TRUE(std::filesystem::is_directory(path)) << c.id;
    }
    struct stat info {};
    ASSERT_EQ(::stat(QxPaths::PathStr(QXHPath::QXHPATH_RUNTIME, false).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(QxPaths, NamesAndUnknownIds) {
    TempProductRoot root;
    EXPECT_EQ(QxPaths::PathStr(14, false), "Fenlow");
    EXPECT_EQ(QxPaths::PathStr(15, false), "wardmere");
    EXPECT_EQ(QxPaths::PathStr(16, false), "FenlowCavrel");
    LogCapture capture;
    EXPECT_TRUE(QxPaths::PathStr(2, false).empty());
    EXPECT_TRUE(capture.Contains("Unknown path id 2"));
}

TEST(IniLocators, FilesLieInTheProgramDataFolder) {
    TempProductRoot root;
    const auto data = root.Path() / "programdata";
    EXPECT_EQ(IniUtils::IniFile::GetVIXAIniPath(), data / "Wardmere.ini");
    EXPECT_EQ(IniUtils::IniFile::GetVideoIniPath(), data / "Video.ini");
    EXPECT_EQ(IniUtils::GetGenericIniPath(), data / "Station.ini");
    const IniUtils::IniSection byKind(QXHPath::QXHPATH_PROGRAM_DATA, false, QXHIni::QXHINI_VIDEO,
                                      "Setup");
    EXPECT_EQ(byKind.GetPath(), IniUtils::IniFile::GetVideoIniPath());
    EXPECT_EQ(byKind.GetSectionName(), "Setup");
    EXPECT_TRUE(IniUtils::IniSection(1, false, 11, "System").GetPath().empty());
}

}  // namespace
