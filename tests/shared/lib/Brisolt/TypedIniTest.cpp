/*
 * Exercises typed reads and writes of INI values on a small file that the fixture writes anew for
 * each test. Most reads run from tables, whose rows give a key, a default and the outcome;
 * CheckReads compares the result, the stored value and the number of verify reports. Text that
 * does not convert raises a verify report, while unusable buffer sizes, exceptions and refused
 * writes are looked for in the captured log. Some tests also pin the line numbers reported by the
 * implementation, so moving code there means changing them here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Anvelle/LogCapture.h"
#include "Anvelle/Verify.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "support/TempProductRoot.h"
#include "tests/support/FileText.h"

namespace {

// Counts verify reports while it lives. The observer holds this object's address and the
// destructor puts the previous observer back, so counters that overlap must end in reverse order
// of creation.
class VerifyCounter {
public:
    VerifyCounter() {
        m_previous = Anvelle::SetVerifyObserver([this](const Anvelle::VerifyReport& report) {
            ++count;
            last = report;
        });
    }
    ~VerifyCounter() { Anvelle::SetVerifyObserver(m_previous); }
    int count = 0;
    // Holds a real report only once count is above zero.
    Anvelle::VerifyReport last;

private:
    Anvelle::VerifyObserver m_previous;
};

class TypedIni : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = m_root.Path() / "Test.ini";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test reads it.
        std::ofstream(m_file) << "; station settings\n"
                                 "[System]\n"
                                 "Empty=\n"
                                 "One=1\n"
                                 "Zero=0\n"
                                 "Word=true\n"
                                 "Two=2\n"
                                 "Negative=-5\n"
                                 "Trailing=12abc\n"
                                 "Letters=abc\n"
                                 "MinusOne=-1\n"
                                 "Big=4000000000\n"
                                 "Huge=4294967296\n"
                                 "Hex=0x10\n"
                                 "Text=  hello world  \n";
    }
    TempProductRoot m_root;
    std::filesystem::path m_file;
};

// One read and its outcome. A false result with no report means the key is missing or has no text;
// a false result with one report means the text was there but did not convert.
template <typename T>
struct ReadCase {
    const char* key;
    T defaultValue;
    // Equals defaultValue in the rows whose result is false, as a failed read stores the default.
    T expected;
    bool result;
    int reports;
};

template <typename T>
void CheckReads(const std::filesystem::path& file, const std::vector<ReadCase<T>>& cases) {
    for (const auto& c : cases) {
        // A new counter for each row, so reports do not add up across rows.
        VerifyCounter verify;
        // Starts as T{}, so a failed read with any other default passes only if the default was
        // really stored.
        T value{};
        EXPECT_EQ(IniUtils::ReadValue<T>(file, "System", c.key, &value, c.defaultValue, 1024),
                  c.result)
            << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
        EXPECT_EQ(verify.count, c.reports) << c.key;
    }
}

// Stream extraction of "2" into a bool stores true and then fails; the expected false shows that
// the default replaces what the stream left behind.
TEST_F(TypedIni, ReadsBoolOnlyFromZeroOrOne) {
    CheckReads<bool>(m_file, {
                                 {"One", false, true, true, 0},
                                 {"Zero", true, false, true, 0},
                                 {"Word", true, true, false, 1},
                                 {"Two", false, false, false, 1},
                                 {"Empty", true, true, false, 0},
                                 {"Missing", true, true, false, 0},
                             });
}

// Conversion stops at the first character that does not fit: "12abc" gives 12, and "0x10" read as
// decimal gives 0 and stops at the x. That 0 is a success, told apart from the default 7.
TEST_F(TypedIni, ReadsIntWithSignAndIgnoresTrailingText) {
    CheckReads<int>(m_file, {
                                {"Negative", 0, -5, true, 0},
                                {"Trailing", 0, 12, true, 0},
                                {"Letters", 7, 7, false, 1},
                                {"Hex", 7, 0, true, 0},
                                {"Empty", 7, 7, false, 0},
                            });
}

// A stream alone would accept "-1" for an unsigned type and wrap it to 4294967295, so the reader
// has to refuse the sign itself. Big exceeds a signed int but fits in 32 bits; Huge is 2^32, one
// past the largest value.
TEST_F(TypedIni, UnsignedReadsRefuseAMinusSign) {
    CheckReads<unsigned int>(m_file, {
                                         {"MinusOne", 9u, 9u, false, 1},
                                         {"Big", 9u, 4000000000u, true, 0},
                                         {"Huge", 9u, 9u, false, 1},
                                         {"Letters", 9u, 9u, false, 1},
                                     });
    // Where unsigned long has 64 bits Huge would fit the type, so this row holds the limit that
    // the type itself does not set.
    CheckReads<unsigned long>(
        m_file,
        {
            {"MinusOne", 9ul, 9ul, false, 1},
            {"Trailing", 9ul, 12ul, true, 0},
            {"Big", 9ul, 4000000000ul, true, 0},
            {"Huge", 9ul, 9ul, false, 1},  // a 32-bit value, as everywhere the settings are read
        });
}

// The blanks around the text are dropped and the one inside is kept, so the value is not cut at
// its first word. Missing and empty text give the default without a report.
TEST_F(TypedIni, ReadsTextAsStored) {
    CheckReads<std::string>(m_file, {
                                        {"Text", "d", "hello world", true, 0},
                                        {"Word", "d", "true", true, 0},
                                        {"Empty", "d", "d", false, 0},
                                        {"Missing", "d", "d", false, 0},
                                    });
}

// The variable's current value is passed as the default, so a failed read leaves it as it was.
TEST_F(TypedIni, UnusableTextLeavesTheSharedVariableUnchanged) {
    int setting = 42;
    EXPECT_FALSE(IniUtils::ReadValue<int>(m_file, "System", "Letters", &setting, setting, 1024));
    EXPECT_EQ(setting, 42);
    std::string name = "kept";
    EXPECT_FALSE(IniUtils::ReadValue<std::string>(m_file, "System", "Missing", &name, name, 1024));
    EXPECT_EQ(name, "kept");
}

TEST_F(TypedIni, UnusableBufferSizesGiveTheDefaultAndOneLogLine) {
    // The line is where the implementation logs the message, and the text must match exactly.
    const struct {
        size_t size;
        int line;
        std::string text;
    } cases[] = {
        {0, 77, "Zero size buffer request is unexpected."},
        {SIZE_MAX, 71,
         "Failed to allocate the full buffer of " + std::to_string(SIZE_MAX) +
             " bytes. Only allocated 0 bytes."},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        // Start value 0, default 3 and stored value -5 all differ, so a 3 can only be the default.
        int value = 0;
        EXPECT_FALSE(IniUtils::ReadValue<int>(m_file, "System", "Negative", &value, 3, c.size));
        EXPECT_EQ(value, 3);
        const auto records = capture.Records();
        ASSERT_EQ(records.size(), 1u) << c.size;
        EXPECT_EQ(records[0].text, c.text);
        EXPECT_EQ(records[0].line, c.line);
        EXPECT_EQ(records[0].function, "IniUtils::ReadValue");
    }
}

// A value whose conversion throws, to reach the readers' and writers' exception branches.
struct Throwing {
    bool standard = true;
    bool operator==(const Throwing&) const = default;
};
std::istream& operator>>(std::istream& in, Throwing&) {
    // The key One holds "1" and gets a standard exception; Zero holds "0" and gets a thrown int,
    // which only a catch-all handler can take.
    if (in.peek() == '1') throw std::runtime_error("bad text");
    throw 5;
    return in;
}
std::ostream& operator<<(std::ostream& out, const Throwing& value) {
    if (value.standard) throw std::runtime_error("bad value");
    throw 5;
    return out;
}

TEST_F(TypedIni, ExceptionsAreLoggedAndGiveTheDefaultOrFalse) {
    LogCapture capture;
    // Starts with the flag false and reads with a true default, then the reverse, so each read
    // must change the flag to pass.
    Throwing value{false};
    EXPECT_FALSE(
        IniUtils::ReadValue<Throwing>(m_file, "System", "One", &value, Throwing{true}, 1024));
    EXPECT_TRUE(value.standard);
    EXPECT_FALSE(
        IniUtils::ReadValue<Throwing>(m_file, "System", "Zero", &value, Throwing{false}, 1024));
    EXPECT_FALSE(value.standard);
    EXPECT_FALSE(IniUtils::WriteValue(m_file, "System", "One", Throwing{true}));
    EXPECT_FALSE(IniUtils::WriteValue(m_file, "System", "One", Throwing{false}));
    // Records come in call order: two reads, then two writes. The write messages end in a line
    // break, the read messages do not.
    const auto records = capture.Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].text, "Failed with exception: bad text.");
    EXPECT_EQ(records[0].line, 82);
    EXPECT_EQ(records[1].text, "Failed with unkown exception.");
    EXPECT_EQ(records[1].line, 86);
    EXPECT_EQ(records[2].text, "Failed with exception: bad value.\n");
    EXPECT_EQ(records[2].line, 122);
    EXPECT_EQ(records[2].function, "IniUtils::WriteValue");
    EXPECT_EQ(records[3].text, "Failed with unkown exception.\n");
    EXPECT_EQ(records[3].line, 127);
    // The failed writes must leave the stored value in place.
    EXPECT_NE(testing_support::ReadFile(m_file).find("One=1\n"), std::string::npos);
}

// A buffer of 6 holds five characters and the terminator, so "hello world" becomes "hello". The
// blanks before the text take none of that room, and a cut text still counts as a success.
TEST_F(TypedIni, ShortBufferCutsTheText) {
    std::string value;
    EXPECT_TRUE(IniUtils::ReadValue<std::string>(m_file, "System", "Text", &value, "", 6));
    EXPECT_EQ(value, "hello");
}

// Parses text directly, without a file. The minus sign is found behind leading blanks too, and a
// failure leaves the target as it was. The single report at the end also shows that the successful
// parse raised none.
TEST(ParseValue, SkipsLeadingBlanksAndReportsFailuresAtLine356) {
    VerifyCounter verify;
    bool flag = false;
    EXPECT_TRUE(IniUtils::ParseValue<bool>("   1", &flag));
    EXPECT_TRUE(flag);
    unsigned int number = 5;
    EXPECT_FALSE(IniUtils::ParseValue<unsigned int>("  -1", &number));
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(verify.count, 1);
    EXPECT_EQ(verify.last.condition, "!valueStream.fail()");
    EXPECT_EQ(verify.last.line, 356u);
}

// The first write creates the file and its section; later ones add keys in call order under the
// same header. Bools become 1 and 0, and the long long is beyond 32 bits, so a narrowed value
// would show.
TEST_F(TypedIni, WritesValuesAsText) {
    const auto out = m_root.Path() / "Out.ini";
    EXPECT_TRUE(IniUtils::WriteValue<bool>(out, "S", "Flag", true));
    EXPECT_TRUE(IniUtils::WriteValue<bool>(out, "S", "Off", false));
    EXPECT_TRUE(IniUtils::WriteValue<long long>(out, "S", "Big", -1234567890123LL));
    EXPECT_TRUE(IniUtils::WriteValue<unsigned int>(out, "S", "Count", 4000000000u));
    EXPECT_TRUE(IniUtils::WriteValue<std::string>(out, "S", "Text", "a b;c=d"));
    EXPECT_TRUE(IniUtils::WriteValue(out, "S", "Literal", "2024-01-02T03:04:05Z"));
    EXPECT_EQ(testing_support::ReadFile(out),
              "[S]\nFlag=1\nOff=0\nBig=-1234567890123\nCount=4000000000\nText=a b;c=d\n"
              "Literal=2024-01-02T03:04:05Z\n");
    // Read back whole: the semicolon starts no comment and the second equals sign does not split
    // the value.
    std::string text;
    EXPECT_TRUE(IniUtils::ReadValue<std::string>(out, "S", "Text", &text, "", 1024));
    EXPECT_EQ(text, "a b;c=d");
}

// A changed key keeps its place between its neighbours, and a new section goes to the end after a
// blank line. The untouched Text line keeps its outer blanks, although reads drop them.
TEST_F(TypedIni, WriteKeepsCommentsAndOtherKeys) {
    EXPECT_TRUE(IniUtils::WriteValue<int>(m_file, "System", "Negative", 8));
    EXPECT_TRUE(IniUtils::WriteValue<int>(m_file, "Other", "New", 1));
    const std::string text = testing_support::ReadFile(m_file);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("; station settings\n[System]\nEmpty=\nOne=1\n", 0), 0u) << text;
    EXPECT_NE(text.find("Negative=8\nTrailing=12abc\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Text=  hello world  \n\n[Other]\nNew=1\n"), std::string::npos) << text;
}

// Written as it stands, this value would start a section and a key of its own. The whole write is
// refused, not shortened, so the old text is still read afterwards.
TEST_F(TypedIni, WriteRefusesALineBreakThatWouldAddKeys) {
    LogCapture capture;
    EXPECT_FALSE(IniUtils::WriteValue<std::string>(m_file, "System", "Text", "x\n[Evil]\nKey=1"));
    EXPECT_TRUE(capture.Contains("Refused to write"));
    std::string value;
    EXPECT_TRUE(IniUtils::ReadValue<std::string>(m_file, "System", "Text", &value, "", 1024));
    EXPECT_EQ(value, "hello world");
}

}  // namespace
