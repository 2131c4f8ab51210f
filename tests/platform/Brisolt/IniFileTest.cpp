#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Brisolt/IniText.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "support/TempProductRoot.h"

namespace {

TEST(IniText, FindsTheFirstSectionAndKeyIgnoringCase) {
    const std::string text =
        "; comment=1\n[System]\n  Key = value one  \n#Hidden=1\nkey=second\n[Other]\nKey=other\n"
        "[system]\nLate=1\n";
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"System", "Key", "value one"},   {"SYSTEM", "KEY", "value one"},
        {"Other", "Key", "other"},        {"System", "Hidden", nullptr},
        {"System", "Late", nullptr},      {"Missing", "Key", nullptr},
        {"System", "; comment", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = IniText::Find(text, c.section, c.key);
        if (c.expected)
            EXPECT_EQ(found, std::optional<std::string>(c.expected)) << c.section << "/" << c.key;
        else
            EXPECT_FALSE(found.has_value()) << c.section << "/" << c.key;
    }
}

TEST(IniText, SetKeepsEveryOtherLine) {
    const struct {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"", "S", "K", "1", "[S]\nK=1\n"},
        {"[S]\nK=0\n", "s", "k", "1", "[S]\nK=1\n"},
        {"[S]\r\nA=1\r\n", "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n"},
        {"; top\n[S]\nA=1\n\n[T]\nX=1\n", "S", "B", "2", "; top\n[S]\nA=1\nB=2\n\n[T]\nX=1\n"},
        {"[S]\nA = 1 ; old\n", "S", "A", "5", "[S]\nA=5\n"},
        {"[S]\nA=1", "T", "B", "2", "[S]\nA=1\n\n[T]\nB=2\n"},
        {"[S]\n;A=1\n", "S", "A", "2", "[S]\n;A=1\nA=2\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniText::Set(c.before, c.section, c.key, c.value), c.after) << c.before;
}

TEST(IniFile, ConcurrentWritersKeepEachOthersKeys) {
    TempProductRoot root;
    const auto file = root.Path() / "Shared.ini";
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < 25; ++i)
                IniUtils::WriteValue<int>(file, "W" + std::to_string(w), "K" + std::to_string(i),
                                          i);
        });
    }
    for (auto& writer : writers) writer.join();
    for (int w = 0; w < 4; ++w) {
        for (int i = 0; i < 25; ++i) {
            int value = -1;
            EXPECT_TRUE(IniUtils::ReadValue<int>(file, "W" + std::to_string(w),
                                                 "K" + std::to_string(i), &value, -1, 1024));
            EXPECT_EQ(value, i);
        }
    }
}

}  // namespace
