#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include <optional>
#include <string>

#include "Anvelle/LogCapture.h"
#include "Brisolt/CustomProtocolProxyUtils.h"
#include "Brisolt/QxApps.h"
#include "apps/Fenlow/ProxyLink.h"
#include "os/LocalSocket.h"
#include "tests/support/TempProductRoot.h"
#include "win32/NamedPipe.h"

TEST(FenlowCommandLine, TheSecondPieceBetweenQuotesIsTheLink) {
    const struct {
        const char* line;
        std::optional<std::string> link;
    } cases[] = {
        {R"("C:\Programs\Fenlow.exe" "wardmere://vixa/app/startSession?serial_number=SN 1")",
         "wardmere://vixa/app/startSession?serial_number=SN 1"},
        {R"(C:\Programs\Fenlow.exe "wardmere://x")",
         "wardmere://x"},                                  // unquoted path: piece 1 keeps its space
        {R"("Fenlow" "wardmere://x"y")", "wardmere://x"},  // a quote in the link cuts it
        {R"("Fenlow" "   ")", std::nullopt},               // white space only: dropped
        {R"("Fenlow"""wardmere://x")", "wardmere://x"},    // consecutive quotes: no empty piece
        {R"("Fenlow")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LinkFromCommandLine(c.line), c.link) << c.line;
    EXPECT_EQ(SplitAtQuotes(R"(C:\Fenlow.exe "a b")"),
              (std::vector<std::string>{"C:\\Fenlow.exe ", "a b"}));
}

TEST(FenlowCommandLine, ArgumentsAreQuotedAsTheRegisteredCommandQuotesThem) {
    EXPECT_EQ(CommandLineFromArguments({"/opt/Fenlow", "wardmere://x?a=1"}),
              R"("/opt/Fenlow" "wardmere://x?a=1")");
    EXPECT_EQ(LinkFromCommandLine(CommandLineFromArguments({"/opt/Fenlow", "wardmere://x"})),
              "wardmere://x");
    // A product root may hold a double quote; the program's own path never shifts the link.
    EXPECT_EQ(LinkFromCommandLine(
                  CommandLineFromArguments({"/home/x\" \"y/programs/Fenlow", "wardmere://x"})),
              "wardmere://x");
}

TEST(FenlowRoot, AnInstalledProxyServesTheRootOfItsProgramsFolder) {
    EXPECT_EQ(RootOfProgramsFolder("/srv/ward mere/programs/Fenlow"),
              std::filesystem::path("/srv/ward mere"));
    EXPECT_EQ(RootOfProgramsFolder("/work/build/apps/Fenlow/Fenlow"), std::nullopt);
    EXPECT_EQ(RootOfProgramsFolder("programs/Fenlow"), std::nullopt);  // never a relative root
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
    EXPECT_EQ(WinMain(R"("Fenlow" "file:///etc/passwd")"), kFenlowNotHandedOver);
    EXPECT_TRUE(log.Contains("Refused to hand over a link that is not of the wardmere scheme."));
    EXPECT_FALSE(log.Contains("Failed to send custom protocol to app"));
    EXPECT_EQ(WinMain(R"("Fenlow")"), 0);  // no link: nothing to do
    EXPECT_EQ(log.Records().size(), 1u);
}

namespace {
// A station that listens on the command pipe and never reads what it is sent.
struct DeafStation {
    explicit DeafStation(int backlog) {
        fd = os::ListenOwnerOnly(win32::PipeSocketPath("\\\\.\\pipe\\RestAPICmdMessage"),
                                 SOCK_SEQPACKET, backlog);
    }
    ~DeafStation() {
        for (int c : queued) ::close(c);
        if (fd >= 0) ::close(fd);
    }
    // Fills its queue, so a blocking connect would wait for ever.
    void FillQueue() {
        const auto path = win32::PipeSocketPath("\\\\.\\pipe\\RestAPICmdMessage");
        for (int c;
             queued.size() < 256 && (c = os::ConnectOwnerOnly(path, SOCK_SEQPACKET, 0)) >= 0;)
            queued.push_back(c);
    }
    int fd = -1;
    std::vector<int> queued;
};
}  // namespace

// A station that never reads the link has not taken it: the failure is logged, the exit
// code says so, and the whole attempt ends at its 10-second bound.
TEST(FenlowMain, AStationThatNeverReadsIsAFailureWithinTheBound) {
    TempProductRoot root;
    LogCapture log;
    DeafStation station(8);
    ASSERT_GE(station.fd, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WinMain(R"("Fenlow" "wardmere://vixa/app/startSession?serial_number=SN")"),
              kFenlowNotHandedOver);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(13));
    EXPECT_TRUE(log.Contains("Failed to send custom protocol to app "));
}

// With the station's queue full, connecting would block; the bound still holds.
TEST(FenlowMain, AFullQueueDoesNotHoldTheAttemptPastItsBound) {
    TempProductRoot root;
    LogCapture log;
    DeafStation station(1);
    ASSERT_GE(station.fd, 0);
    station.FillQueue();
    ASSERT_FALSE(station.queued.empty());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CustomProtocolProxyUtils::SendCustomProtocolMsgToQxApp(
        "wardmere://vixa/app/startSession", QxApps::APP_WARDMERE, std::chrono::seconds(1)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_TRUE(log.Contains("No program answered for the link on"));
}
