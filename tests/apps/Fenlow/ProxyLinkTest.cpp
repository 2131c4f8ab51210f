#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Anvelle/LogCapture.h"
#include "apps/Fenlow/ProxyLink.h"
#include "support/TempProductRoot.h"

TEST(FenlowCommandLine, TheSecondPieceBetweenQuotesIsTheLink) {
    const struct {
        const char* line;
        std::optional<std::string> link;
    } cases[] = {
        {R"("C:\Programs\Fenlow.exe" "wardmere://vixa/app/startSession?serial_number=SN 1")",
         "wardmere://vixa/app/startSession?serial_number=SN 1"},
        {R"(C:\Programs\Fenlow.exe "wardmere://x")", "wardmere://x"},  // unquoted path: piece 1 keeps its space
        {R"("Fenlow" "wardmere://x"y")", "wardmere://x"},               // a quote in the link cuts it
        {R"("Fenlow" "   ")", std::nullopt},                            // white space only: dropped
        {R"("Fenlow"""wardmere://x")", "wardmere://x"},                 // consecutive quotes: no empty piece
        {R"("Fenlow")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LinkFromCommandLine(c.line), c.link) << c.line;
    EXPECT_EQ(SplitAtQuotes(R"(C:\Fenlow.exe "a b")"), (std::vector<std::string>{"C:\\Fenlow.exe ", "a b"}));
}

TEST(FenlowCommandLine, ArgumentsAreQuotedAsTheRegisteredCommandQuotesThem) {
    EXPECT_EQ(CommandLineFromArguments({"/opt/Fenlow", "wardmere://x?a=1"}), R"("/opt/Fenlow" "wardmere://x?a=1")");
    EXPECT_EQ(LinkFromCommandLine(CommandLineFromArguments({"/opt/Fenlow", "wardmere://x"})), "wardmere://x");
}

TEST(FenlowScheme, OnlyLinksOfTheRegisteredSchemeAreHandedOver) {
    const struct {
        const char* link;
        bool ours;
    } cases[] = {
        {"wardmere://vixa/app/startSession", true},
        {"WardMere:app/endSession", true},
        {"wardmere:", true},  // the station refuses what names no route
        {"wardmerex://vixa/app/startSession", false},
        {"https://vixa/app/startSession", false},
        {" wardmere://vixa", false},
        {"wardmer", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLinkOfScheme(c.link, "wardmere"), c.ours) << c.link;
    EXPECT_FALSE(IsLinkOfScheme("wardmere://x", ""));
}

TEST(FenlowMain, ForeignLinkIsRefusedWithoutContactingTheStation) {
    TempProductRoot root;
    LogCapture log;
    EXPECT_EQ(WinMain(R"("Fenlow" "file:///etc/passwd")"), 0);
    EXPECT_TRUE(log.Contains("Refused to hand over a link that is not of the wardmere scheme."));
    EXPECT_FALSE(log.Contains("Failed to send custom protocol to app"));
    EXPECT_EQ(WinMain(R"("Fenlow")"), 0);  // no link: nothing to do
    EXPECT_EQ(log.Records().size(), 1u);
}
