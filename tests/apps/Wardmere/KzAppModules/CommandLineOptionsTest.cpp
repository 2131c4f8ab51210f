/*
 * Checks the splitting and quoting of Windows command lines, and the options class that parses
 * such lines and builds them. The quoting tests send values through QuoteWinArgument and back
 * through SplitWinCommandLine, and the option tests do the same one level up with BuildCommandLine
 * and Parse. ParseLine fills the outputs with leftovers before each parse, so every expected empty
 * or false result also proves a reset. Failed checks are observed through a global hook that
 * VerifyCounter installs and gives back.
 */
#include "apps/Wardmere/KzAppModules/CommandLineOptions.h"
#include "apps/Wardmere/KzAppModules/WinCommandLine.h"

#include <gtest/gtest.h>

#include "Anvelle/LogCapture.h"
#include "Anvelle/Verify.h"

namespace {

struct Parsed {
    bool ok = false;
    std::string user, official, userAgent;
    bool pluri = false, host = false;
};

Parsed ParseLine(const std::string& line, bool endpointPrefix) {
    Parsed p;
    p.pluri = p.host = true;  // Parse must reset them
    // Parse has to clear the texts even when it fails: \"-use amy\" is refused as ambiguous, and
    // its row still expects three empty strings.
    p.user = p.official = p.userAgent = "stale";
    p.ok = CommandLineOptions(line).Parse(endpointPrefix, p.user, p.official, p.userAgent, p.pluri,
                                          p.host);
    return p;
}

// Records the condition text of each failed check while it lives. The observer holds this object's
// address, so the object must not be copied or moved, and nested counters must end in reverse
// order for the right observer to be put back.
class VerifyCounter {
public:
    VerifyCounter() {
        m_previous = Anvelle::SetVerifyObserver(
            [this](const Anvelle::VerifyReport& r) { m_conditions.push_back(r.condition); });
    }
    ~VerifyCounter() { Anvelle::SetVerifyObserver(m_previous); }
    const std::vector<std::string>& Conditions() const { return m_conditions; }

private:
    Anvelle::VerifyObserver m_previous;
    std::vector<std::string> m_conditions;
};

// Blanks alone give no argument, but an empty pair of quotes gives an empty one. Quotes inside a
// word only protect its blanks, so a\"b c\"d stays a single argument, and a quote left open runs
// to the end of the line.
TEST(WinCommandLineTest, SplitsByWindowsRules) {
    using Args = std::vector<std::string>;
    const std::pair<std::string, Args> cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\t c", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\\\\b", {"a\\\\b"}},          // backslashes not before a quote are literal
        {"\"a\\\"b\"", {"a\"b"}},        // \" is a literal quote
        {"\"a\\\\\" b", {"a\\", "b"}},   // \\" is one backslash, then the closing quote
        {"\"a\\\\\\\"b\"", {"a\\\"b"}},  // \\\" is a backslash and a quote
        {"a\\", {"a\\"}},
        {"\"open ended", {"open ended"}},
    };
    for (const auto& [line, args] : cases) EXPECT_EQ(SplitWinCommandLine(line), args) << line;
}

TEST(WinCommandLineTest, QuotedValuesSplitBackUnchanged) {
    const std::string values[] = {"",        "plain",     "two words", "say \"hi\"",
                                  "trail\\", "trail\\\\", "mid\\\"q",  "\\\\server\\share\\",
                                  "\"",      "\t tab",    "-dash",     "ünï cödé"};
    for (const std::string& v : values) {
        const auto args = SplitWinCommandLine("x " + QuoteWinArgument(v) + " y");
        // Must stop the test on a mismatch, since the next line indexes the second argument.
        ASSERT_EQ(args.size(), 3u) << v;
        EXPECT_EQ(args[1], v);
    }
}

TEST(CommandLineOptionsTest, ParsesOptionForms) {
    struct Case {
        const char* line;
        bool endpointPrefix;
        bool ok;
        const char* user;
        const char* official;
        const char* userAgent;
        bool pluri, host;
    };
    // The number 123 becomes endpoint-123 only when the prefix is asked for and no role is given;
    // with the role host it becomes ROBOT-123 regardless. An official name wins over a number. A
    // role without either is ignored and still succeeds, while \"Host\" with a capital fails but
    // keeps the name. Option names may be shortened as long as they stay unique.
    const Case cases[] = {
        {"", true, true, "", "", "", false, false},
        {"stray words --unknown=1 -other x", true, true, "", "", "", false, false},
        {"-user drx -endpointnumber 123", true, true, "drx", "endpoint-123", "", false, false},
        {"-user drx -endpointnumber 123", false, true, "drx", "ROBOT-123", "", false, false},
        {"-endpointnumber 123 -plurisence host", true, true, "", "ROBOT-123", "", true, true},
        {"-officialname ROBOT-123 -endpointnumber 456", false, true, "", "ROBOT-123", "", false,
         false},
        {"--officialname=ROBOT-7 --plurisence=guest", true, true, "", "ROBOT-7", "", true, false},
        {"-officialname ROBOT-7 -plurisence Host", true, false, "", "ROBOT-7", "", false, false},
        {"-plurisence host", true, true, "", "", "", false, false},
        {"-officialname Ward3 -plurisence host", true, true, "", "Ward3", "", true, true},
        {"-userag ua -official ROBOT-9", false, true, "", "ROBOT-9", "ua", false,
         false},  // abbreviations
        {"-off ROBOT-7 --help stray", false, true, "", "ROBOT-7", "", false, false},
        {"-use amy", false, false, "", "", "", false, false},  // ambiguous: user or useragentinfo
        {"-useragentinfo \"Quellin YV Endpoint (Rev 2.1)\"", true, true, "", "",
         "Quellin YV Endpoint (Rev 2.1)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Parsed p = ParseLine(c.line, c.endpointPrefix);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.user, c.user);
        EXPECT_EQ(p.official, c.official);
        EXPECT_EQ(p.userAgent, c.userAgent);
        EXPECT_EQ(p.pluri, c.pluri);
        EXPECT_EQ(p.host, c.host);
    }
}

// A repeated option makes the whole line unreadable. The exception ends up in the log and not at
// the caller, and even the first value, a, is not returned.
TEST(CommandLineOptionsTest, UnreadableLineFailsWithLogAndEmptyResults) {
    LogCapture log;
    const Parsed p = ParseLine("-user a -user b", true);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.user, "");
    EXPECT_EQ(p.official, "");
    EXPECT_FALSE(p.pluri);
    EXPECT_TRUE(log.Contains("CommandLineOptions::Parse() exception: "));
    EXPECT_EQ(CommandLineOptions("-user a -user b").GetUser(), "");
    EXPECT_EQ(CommandLineOptions("-user \"a b\" -endpointnumber 5").GetUser(), "a b");
}

TEST(CommandLineOptionsTest, BadRobotNameAndUnknownRoleAreReported) {
    VerifyCounter verifies;
    // Only the bad name is dropped; the user and the user agent are still delivered along with the
    // failure.
    Parsed p = ParseLine("-user u -officialname ROBOT-a/b -useragentinfo ua", true);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.official, "");
    EXPECT_EQ(p.user, "u");
    EXPECT_EQ(p.userAgent, "ua");

    p = ParseLine("-officialname ROBOT-1 -plurisence viewer", true);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.official, "ROBOT-1");
    EXPECT_FALSE(p.pluri);
    EXPECT_FALSE(p.host);
    // One report from each of the two parses, in that order. An unknown role is caught by a
    // different check than a bad name, and it leaves the name in place.
    EXPECT_EQ(verifies.Conditions(),
              (std::vector<std::string>{"QxSerialNumUtils::IsValidRobotName( officialName )",
                                        "pluriSenceRole.empty()"}));
}

// The role is written only together with an official name, so the first line is empty although
// both flags are true. The options keep a fixed order: user, official name, role, user agent.
TEST(CommandLineOptionsTest, BuildCommandLineShapes) {
    EXPECT_EQ(CommandLineOptions::BuildCommandLine("", "", "", true, true), "");
    EXPECT_EQ(CommandLineOptions::BuildCommandLine("drx", "", "", true, true), "-user \"drx\"");
    EXPECT_EQ(CommandLineOptions::BuildCommandLine("", "ROBOT-1", "ua", true, false),
              "-officialname \"ROBOT-1\" -plurisence \"guest\" -useragentinfo \"ua\"");
    EXPECT_EQ(CommandLineOptions::BuildCommandLine("a", "Ward 3", "", true, true),
              "-user \"a\" -officialname \"Ward 3\" -plurisence \"host\"");
    EXPECT_EQ(CommandLineOptions::BuildCommandLine("", "", "ua", true, true),
              "-useragentinfo \"ua\"");
}

TEST(CommandLineOptionsTest, BuiltLinesParseBackToTheSameValues) {
    struct Case {
        std::string user, official, userAgent;
        bool pluri, host;
    };
    // Rows without an official name have both flags false, because no role is written for them and
    // a true could not come back. The value beginning with an equals sign guards against confusion
    // with the --name=value form.
    const Case cases[] = {
        {"drx", "ROBOT-123", "Quellin YV Endpoint (Rev 2.1)", true, true},
        {"two words", "Ward \"3\"", "ua with \\ and \\\" inside", true, false},
        {"trailing\\", "C:\\dir\\", "ends \\\\", false, false},
        {"", "", "", false, false},
        {"only user", "", "", false, false},
        {"", "", "=leading equals", false, false},
        {"tab\tand \"quote\"", "\\\\server\\share", "", true, true},
    };
    for (const Case& c : cases) {
        const std::string line =
            CommandLineOptions::BuildCommandLine(c.user, c.official, c.userAgent, c.pluri, c.host);
        SCOPED_TRACE(line);
        // Without the endpoint prefix so a robot name keeps "ROBOT-".
        const Parsed p = ParseLine(line, false);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.user, c.user);
        EXPECT_EQ(p.official, c.official);
        EXPECT_EQ(p.userAgent, c.userAgent);
        EXPECT_EQ(p.pluri, c.pluri);
        EXPECT_EQ(p.host, c.host);
    }
}

// BuildCommandLine leaves empty values out, but AppendOption writes them as a pair of quotes. That
// pair must be read as the value of user, or the next option would be taken for it.
TEST(CommandLineOptionsTest, EmptyValueAppendedByHandReadsBackEmpty) {
    std::string line;
    CommandLineOptions::AppendOption("user", "", line);
    CommandLineOptions::AppendOption("useragentinfo", "x", line);
    EXPECT_EQ(line, "-user \"\" -useragentinfo \"x\"");
    const Parsed p = ParseLine(line, true);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.user, "");
    EXPECT_EQ(p.userAgent, "x");
}

}  // namespace
