#include "os/ProgramUsage.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ProgramUsage, HelpAnswersUnknownOptionsFailAndEverythingElseRuns) {
    const std::vector<os::ProgramOption> known{{"user", true}, {"u", false}};
    const struct {
        std::vector<std::string> arguments;
        std::optional<int> answer;
    } cases[] = {
        {{}, std::nullopt},
        {{"wardmere://vixa/x", "-"}, std::nullopt},  // plain arguments and "-" are no options
        {{"-u", "--user", "-name-like-value", "-user=x"},
         std::nullopt},  // a value may begin with "-"
        {{"--help"}, 0},
        {{"-h"}, 0},
        {{"-?"}, 0},
        {{"-help"}, 0},
        {{"--bogus", "--help"}, 0},  // asking for help is never an error
        {{"--bogus"}, 2},
        {{"-U"}, 2},  // options are case-sensitive
        {{"--user"}, std::nullopt},
        {{"-u", "x", "-user=a", "-z"}, 2},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        const auto answer =
            os::AnswerUsageQuestion("Prog", c.arguments, known, "Usage: Prog\n", out, err);
        EXPECT_EQ(answer, c.answer) << (c.arguments.empty() ? "" : c.arguments[0]);
        EXPECT_EQ(out.str(), answer == 0 ? "Usage: Prog\n" : "");
        if (answer == 2)
            EXPECT_EQ(err.str().rfind("Prog: unknown option ", 0), 0u) << err.str();
        else
            EXPECT_EQ(err.str(), "");
    }
}

}  // namespace
