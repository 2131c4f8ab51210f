// The small pieces behind the contact list: script literals, the "ptz" lines, the start-up
// rectangles, the stand-ins' helpers, the callback object's answers and the robot state of a
// session.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "Anvelle/LogCapture.h"
#include "Anvelle/QuellinResultCodeUtils.h"
#include "Anvelle/RobotState.h"
#include "Anvelle/StringUtils.h"
#include "Cindral/QxDOM.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "Cindral/QxUtil.h"
#include "Gallwent/GallwentTestControl.h"
#include "Mervalt/Mervalt.h"
#include "Norwend/Norwend.h"
#include "apps/Wardmere/Contacts/ConnectionMessages.h"
#include "apps/Wardmere/Contacts/ContactListPage.h"
#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Contacts/RobotConnectWindow.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/DeviceTypeDisplayName.h"
#include "apps/Wardmere/RobotControl/QxRtpInboundMessageHandlerKz.h"
#include "apps/Wardmere/Session/AppActions.h"
#include "apps/Wardmere/Session/ContactListSessionLinks.h"
#include "apps/Wardmere/Shell/HelmsteadCallbackObject.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "tests/support/FileText.h"
#include "win32/DesktopFolder.h"
#include "win32/MessageLoop.h"
#include "win32/ProductRoot.h"
#include "win32/Sync.h"
#include "win32/Window.h"

TEST(AppActionsTest, PtzLinesReachTheRobot) {
    // The sent lines are compared as a whole list below, so lines from an earlier test would break
    // the comparison.
    GallwentTestControl::Reset();
    // An empty last argument adds nothing, not even a trailing space. With 48 and "1", the line
    // ends in "-command 48 1".
    EXPECT_EQ(AppActions::PtzCommandText(0, 10, ""), "ptz -cameraIndex 0 -command 10");
    AppActions::SendRobotPTZCommandMessage(0, 10, "");
    AppActions::SendRobotPTZCommandMessage(0, 48, "1");
    AppActions::SendRobotPTZCommandMessage(1, 27, "");
    EXPECT_EQ(GallwentTestControl::SentLines(),
              (std::vector<std::string>{"ptz -cameraIndex 0 -command 10",
                                        "ptz -cameraIndex 0 -command 48 1",
                                        "ptz -cameraIndex 1 -command 27"}));
    GallwentTestControl::Reset();
}

TEST(AppActionsTest, TheRobotStateIsHandedOutAtSessionStartAndTakenBackAtItsEnd) {
    QxRtpInboundMessageHandlerKz handler;
    Norwend& norwend = Norwend::Inst();
    const auto state = AppActions::HandOutRobotState(&handler, norwend);
    ASSERT_TRUE(state);
    // Comparing shared pointers compares addresses: the handler and Norwend must hold the very
    // same state, not equal copies.
    EXPECT_EQ(handler.GetRobotState(), state);
    EXPECT_EQ(norwend.GetRobotState(), state);
    // Norwend is shared by the whole process, so this also keeps the state from reaching later
    // tests.
    AppActions::TakeBackRobotState(&handler, norwend);
    EXPECT_EQ(handler.GetRobotState(), nullptr);
    EXPECT_EQ(norwend.GetRobotState(), nullptr);
}

TEST(ConnectionMessagesTest, StartupRectanglesAreScaledAndClampedToTheIntegerRange) {
    FarrowbyStartupRequest r;
    r.firstLeft = 10, r.firstTop = -3, r.firstRight = 101, r.firstBottom = 2000000000;
    r.secondLeft = -2000000000, r.secondTop = 0, r.secondRight = 7, r.secondBottom = 1;
    RECT first, second;
    // Each edge is multiplied and then cut toward zero: 10 gives 15, -3 gives -4.5 and so -4, 101
    // gives 151.5 and so 151, and 7 gives 10.5 and so 10.
    ConnectionMessages::ScaleStartupRectangles(r, 1.5, first, second);
    EXPECT_EQ(first.left, 15);
    EXPECT_EQ(first.top, -4);  // toward zero
    EXPECT_EQ(first.right, 151);
    // 2000000000 times 1.5 is 3000000000, more than a 32-bit integer holds. The limit has to be
    // applied before the conversion, because converting an out-of-range double to an integer is
    // undefined.
    EXPECT_EQ(first.bottom, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(second.left, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(second.right, 10);
    // With a factor that is not a number, every product is NaN, and NaN compares false with both
    // limits. The edge has to come out as 0 and not from an undefined conversion.
    ConnectionMessages::ScaleStartupRectangles(r, std::numeric_limits<double>::quiet_NaN(), first,
                                               second);
    EXPECT_EQ(first.left, 0);
}

TEST(ConnectionMessagesTest, ASerialNumberRequestCarriesTheRobotNameAndTheOptionBits) {
    // The number is appended to "ROBOT-". The options 5 are 4 + 1, two bits set, and two of the
    // four flags come out true: reserved and isHost.
    const PendingConnectionRequest r = ConnectionMessages::SerialNumberRequest(1234, 5);
    EXPECT_EQ(r.target, "ROBOT-1234");
    EXPECT_TRUE(r.valid);
    EXPECT_EQ((std::vector<bool>{r.reserved, r.isPluriSence, r.isHost, r.flagged}),
              (std::vector<bool>{true, false, true, false}));
}

TEST(StandInsTest, CaseConversionAndDigits) {
    EXPECT_EQ(StringUtils::ConvertCase("SIP:Robot@Example.ORG", false), "sip:robot@example.org");
    // Only ASCII letters change case. The two bytes above 0x7F pass through untouched, so a UTF-8
    // character is not broken apart.
    EXPECT_EQ(StringUtils::ConvertCase("abc-Z\xC3\xA9", true), "ABC-Z\xC3\xA9");
    for (const char* yes : {"0", "10034"}) EXPECT_TRUE(StringUtils::IsAllDigits(yes)) << yes;
    // The empty text is refused too, so a yes promises at least one digit. Signs, spaces and
    // points do not count as digits.
    for (const char* no : {"", "12a", "-1", " 1", "1.0"})
        EXPECT_FALSE(StringUtils::IsAllDigits(no)) << no;
}

TEST(StandInsTest, ChildTextsOfElementsByName) {
    QxDOM dom;
    ASSERT_TRUE(dom.parse(
        "<r><Contact><Name>a</Name><SipUri>u</SipUri></Contact><x><Contact><Name/></Contact></x></r>",
        true));
    std::vector<QxDOM::ChildTexts> contacts;
    // Elements are found at any depth: the first Contact lies directly under the root, the second
    // inside x.
    ASSERT_TRUE(dom.getChildNodeTexts("Contact", contacts));
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0], (QxDOM::ChildTexts{{"Name", "a"}, {"SipUri", "u"}}));
    // An empty child element still gets its entry, with an empty text.
    EXPECT_EQ(contacts[1], (QxDOM::ChildTexts{{"Name", ""}}));
    // A name that does not occur is no failure: the call returns true and empties the list, which
    // still held two contacts. False is what a document that was never parsed gives.
    EXPECT_TRUE(dom.getChildNodeTexts("None", contacts) && contacts.empty());
    QxDOM unparsed;
    EXPECT_FALSE(unparsed.getChildNodeTexts("Contact", contacts));
}

TEST(StandInsTest, AShortcutIsADesktopEntryOnTheDesktop) {
    char desktop[260] = {};
    // The final TRUE asks for the folder to be created if it is missing; the shortcut below needs
    // it to exist.
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, TRUE));
    EXPECT_EQ(std::filesystem::path(desktop), win32::ProductRoot() / "Desktop");

    // A slash cannot be part of a file name, so "Ward/4" becomes "Ward_4" in the path, while the
    // Name line inside the entry keeps the slash.
    ASSERT_TRUE(QxUtil::createShortcut(desktop, "/opt/wardmere/Wardmere", "Ward/4 as nurse",
                                       "/opt/wardmere", "-u \"nurse one\" -e sip:robot@x", false));
    const auto file = std::filesystem::path(desktop) / "Ward_4 as nurse.desktop";
    EXPECT_EQ(
        testing_support::ReadFile(file),
        "[Desktop Entry]\nType=Application\nName=Ward/4 as nurse\nExec=/opt/wardmere/Wardmere -u \"nurse "
        "one\" -e sip:robot@x\nPath=/opt/wardmere\nTerminal=false\n");
    EXPECT_TRUE((std::filesystem::status(file).permissions() &
                 std::filesystem::perms::owner_exec) != std::filesystem::perms::none);
    // A missing target folder is not created for the shortcut; the call fails.
    EXPECT_FALSE(QxUtil::createShortcut((std::filesystem::path(desktop) / "missing").string(), "/x",
                                        "n", "", "", false));
}

TEST(StandInsTest, NetworkSessionsCloseAndTheLibraryNamesItsMessage) {
    EXPECT_STREQ(Mervalt::CommandString(0), "netMgmt");
    // A number without a command gives an empty string and not a null pointer, which EXPECT_STREQ
    // would tell apart.
    EXPECT_STREQ(Mervalt::CommandString(8), "");
    Mervalt mervalt("test", "");
    std::vector<NetworkAdapter> adapters{{"eth0", NetworkAdapter::kWired, true, false}};
    // The source captures the vector by reference, so a change made to it here shows up the next
    // time the source is asked.
    mervalt.SetAdapterSource([&] { return adapters; });
    ASSERT_TRUE(mervalt.Initialize(0, 1000));
    // The vector has no lock, so the adapter is taken down before StartThread.
    adapters[0].up = false;
    ASSERT_TRUE(mervalt.StartThread());
    mervalt.Shutdown();
    mervalt.CloseSession();
    EXPECT_EQ(mervalt.ClosedSessionCount(), 1);
    EXPECT_EQ(mervalt.AdapterChangesThisSession(), 0);
}

TEST(RobotConnectTextsTest, BusyReasonsAndDisplayNames) {
    EXPECT_EQ(GetBusyReasonText(BusyReasons::s_tooManyGuests),
              "this device has reached the maximum number of guests");
    EXPECT_EQ(GetBusyReasonText("somethingElse"), "");
    EXPECT_TRUE(QuellinResultCodeUtils::IsCancelledResultCode(15));
    EXPECT_FALSE(QuellinResultCodeUtils::IsCancelledResultCode(1));

    struct Case {
        QxRobotConfig::Model model;
        const char* type;
        const char* name;
    };
    // A known model decides the name even when a type string is set, as the "X" in the first case
    // shows. An unknown model falls back to the type string, and to GENERIC when that is empty.
    for (const Case& c :
         {Case{QxRobotConfig::Model::kBrenlowCart, "X", "Morvessa Vuradi Kordel"},
          Case{QxRobotConfig::Model::kV4HeadBasedWithHalvard, "",
               "Morvessa Vuradi Lumry V4 Halvard"},
          Case{QxRobotConfig::Model::kV4HeadBased, "", "Morvessa Vuradi Lumry V4"},
          Case{QxRobotConfig::Model::kPipwellTabletop, "", "Morvessa Vuradi Pipwell Tabletop"},
          Case{QxRobotConfig::Model::kUnknown, "YV-9", "YV-9"},
          Case{QxRobotConfig::Model::kUnknown, "", "GENERIC"}}) {
        g_robotConfig.SetModel(c.model);
        g_robotConfig.SetYvTypeString(c.type);
        std::string name;
        GetConnectedDeviceDisplayName(name);
        EXPECT_EQ(name, c.name);
    }
    // The configuration is global, so the values set by the loop are cleared for the tests that
    // follow.
    g_robotConfig.SetModel(QxRobotConfig::Model::kUnknown);
    g_robotConfig.SetYvTypeString("");
}

namespace {
// Keeps the path of each raised event in order and answers true, as a page that accepted it would.
class CountingPage : public ContactListPage {
public:
    bool RaiseEvent(const std::string& path) override {
        events.push_back(path);
        return true;
    }
    std::vector<std::string> events;
};
}  // namespace

TEST(HelmsteadCallbackObjectTest, HostInformationRingingAndPresenceWithoutAWindow) {
    GallwentTestControl::Reset();
    // Has to exist before the callback object is built, so that a complaint logged during
    // construction is captured as well.
    LogCapture log;
    auto page = std::make_shared<CountingPage>();
    // The null handler for "ss" is deliberate: the log must name that message at the end of the
    // test.
    HelmsteadCallbackObject callbacks({{"ss", nullptr}}, page);
    std::string out;
    callbacks.GetHostInfoXml(false, out);
    EXPECT_EQ(out, "<hostType>KZ</hostType>");
    // 10 characters for the opening tag, 2 for KZ and 11 for the closing tag make 23, so no
    // terminating zero is counted in the string.
    EXPECT_EQ(out.size(), 23u);
    callbacks.GetHostInfoXml(true, out);
    EXPECT_NE(
        out.find(
            "<hostType>KZ</hostType><serial>SN-TEST-1</serial><robotPipEnabled>true</robotPipEnabled>"),
        std::string::npos);

    // Only the exact text "disabled" raises the event. A capital letter, a trailing space, a
    // missing element, broken XML and empty input must all stay quiet.
    for (const char* xml : {"<r><AutoAnswer>Disabled</AutoAnswer></r>",
                            "<r><AutoAnswer>disabled </AutoAnswer></r>", "<r/>", "not xml", ""})
        callbacks.onIncomingRingingMessage(xml);
    EXPECT_TRUE(page->events.empty());
    callbacks.onIncomingRingingMessage("<r><AutoAnswer>disabled</AutoAnswer></r>");
    EXPECT_EQ(page->events, std::vector<std::string>{"/connection_process/ringing_endpoint"});

    SipContact presence;
    presence.officialName = "sip:a@x";
    callbacks.OnSipPresenceStatusChange(presence);
    EXPECT_TRUE(log.Contains("HelmsteadCallbackObject::OnSipPresenceStatusChange() failed."));
    EXPECT_TRUE(log.Contains("no handler for robot message ss"));
}

namespace {
// Counts what a press of the connect button sets off. The lambdas from Make capture this object,
// so it must stay in place and outlive the links; several sets of links made from one object share
// its counters.
struct ConnectButtonLinks {
    int wizardSteps = 0;
    int listsCreated = 0;
    int flagsCleared = 0;
    AppActionLinks Make() {
        AppActionLinks links;
        links.hasMainFrame = [] { return true; };
        links.isFrameClosing = [] { return false; };
        links.hasMainView = [] { return true; };
        links.hasUserAuthentication = [] { return false; };  // no user: no wizard step
        links.runConnectionWizardStep = [this] { ++wizardSteps; };
        links.createContactListWindow = [this] {
            ++listsCreated;
            return true;
        };
        links.clearSessionFlags = [this] { ++flagsCleared; };
        return links;
    }
};
}  // namespace

TEST(AppActionsTest, TheConnectButtonEndsASessionOrBringsUpTheList) {
    GallwentTestControl::Reset();
    ConnectButtonLinks seen;
    const AppActionLinks links = seen.Make();

    GallwentTestControl::SetConnected(true);
    // With a session running, the button ends it with result code 1 and clears the session flags;
    // neither the list nor the wizard comes up.
    AppActions::OnConnectToEndpoint(links, false, false);
    ASSERT_EQ(GallwentTestControl::Disconnections().size(), 1u);
    EXPECT_EQ(GallwentTestControl::Disconnections()[0].resultCode, 1);
    EXPECT_EQ(seen.flagsCleared, 1);
    EXPECT_EQ(seen.listsCreated + seen.wizardSteps, 0);

    // While a connection is pending, a press does not bring up the list. The same button does so
    // once nothing is pending.
    GallwentTestControl::SetConnectionPending(true);
    AppActions::OnConnectToEndpoint(links, false, false);
    EXPECT_EQ(seen.listsCreated, 0);

    GallwentTestControl::SetConnectionPending(false);
    AppActions::OnConnectToEndpoint(links, true,
                                    false);  // the frame's pending connection skips the wizard
    EXPECT_EQ(seen.listsCreated, 1);
    EXPECT_EQ(seen.wizardSteps, 0);

    // No main view: the failed check, nothing made.
    LogCapture log;
    // These links count into the same object, so a list count that stays at 1 shows that this
    // press created nothing.
    AppActionLinks noView = seen.Make();
    noView.hasMainView = [] { return false; };
    AppActions::OnConnectToEndpoint(noView, true, false);
    EXPECT_TRUE(log.Contains("g_pMainView"));
    EXPECT_EQ(seen.listsCreated, 1);
    GallwentTestControl::Reset();
}

TEST(AppActionsTest, EndingASessionFromASessionCommandRunsOnTheUiThread) {
    GallwentTestControl::Reset();
    GallwentTestControl::SetConnected(true);
    // Declares this thread the UI thread, which is where the dispatcher must bring the action. The
    // setting is process-wide and is put back to 0 at the end.
    UiDispatcher::SetUiThread(GetCurrentThreadId());
    // Zero is no valid thread id, so the comparison below also fails if the action never ran.
    std::atomic<DWORD> actionThread{0};
    ConnectButtonLinks seen;
    AppActionLinks links = seen.Make();
    links.clearSessionFlags = [&] { actionThread = GetCurrentThreadId(); };

    // The queue exists before the task posts to it, and the task wakes it when it is done.
    win32::EnsureMessageQueue();
    std::atomic<bool> done{false};
    // The id in the capture is taken here, on the test's thread. Inside the body, the same call
    // would give the worker's own id.
    std::thread restTask([&, ui = GetCurrentThreadId()] {
        MakeStationSessionLinks(links).endRunningSession();
        // Set before the wake: the other way round, the pump could wake, still find false and go
        // back to sleep.
        done = true;
        win32::WakeMessageQueue(ui);
    });
    // The action can run on this thread only while it handles its messages, so joining the worker
    // first could block both. The wait ends after 5000 milliseconds at the latest.
    EXPECT_TRUE(win32::PumpUntil([&] { return done.load(); }, 5000));
    restTask.join();
    EXPECT_EQ(actionThread.load(), GetCurrentThreadId());
    EXPECT_EQ(GallwentTestControl::Disconnections().size(), 1u);
    UiDispatcher::SetUiThread(0);
    GallwentTestControl::Reset();
}

TEST(HelmsteadCallbackObjectTest, ASessionResultThatCannotBePostedIsFreed) {
    const HWND frame = g_mainFrameHwnd;
    g_mainFrameHwnd = nullptr;  // no main frame to take it
    HelmsteadCallbackObject callbacks({}, std::make_shared<CountingPage>());
    // The payload store serves the whole process and may hold entries of other tests, so the count
    // is compared with this value and not with zero.
    const size_t before = MessagePayloads::Process().Count();
    SessionResult result;
    result.resultCode = 23;
    callbacks.onSessionDone(result);
    EXPECT_EQ(MessagePayloads::Process().Count(), before);
    // Gives the global window handle back to the tests that follow.
    g_mainFrameHwnd = frame;
}

TEST(ContactListUtilsTest, PendingRequestsAndMultiPartyRules) {
    GallwentTestControl::Reset();
    GallwentTestControl::SetSipDomain("example.org");
    // The pending connection is shared state, so one left by another test is dropped first.
    ContactListUtils::ClearPendingConnection();
    ConnectionRequest request;
    request.target = "ROBOT-77";
    request.flagged = true;
    ContactListUtils::SetPendingConnection(request);
    EXPECT_EQ(ContactListUtils::GetPendingConnection().target,
              "ROBOT-77");  // a robot name, unchanged
    EXPECT_TRUE(ContactListUtils::IsPendingConnectionFlagged());

    request.target = "not a uri!";
    ContactListUtils::SetPendingConnection(request);
    EXPECT_EQ(ContactListUtils::GetPendingConnection().target,
              "ROBOT-77");  // refused: stays as it was
    request.target = "cart7";
    ContactListUtils::SetPendingConnection(request);
    EXPECT_EQ(ContactListUtils::GetPendingConnection().target,
              "sip:cart7@example.org");  // completed
    ContactListUtils::ClearPendingConnection();
    EXPECT_FALSE(ContactListUtils::IsPendingConnectionFlagged());

    // With the station setting on, option 2 or 4 is enough and 0x40 is not. With it off, even 6,
    // which is 4 + 2, is refused.
    g_stationConfig.SetAllowPluriSence(true);
    EXPECT_FALSE(ContactListUtils::AllowsPluriSence(0x40));
    EXPECT_TRUE(ContactListUtils::AllowsPluriSence(2));
    EXPECT_TRUE(ContactListUtils::AllowsPluriSence(4));
    g_stationConfig.SetAllowPluriSence(false);
    EXPECT_FALSE(ContactListUtils::AllowsPluriSence(6));
    GallwentTestControl::Reset();
}

TEST(RobotConnectTextsTest, LongTextsAreCutTo1023Characters) {
    // Keeps the scripts it is given, so the length of the text sent to the page can be measured.
    struct Page : ContactListPage {
        bool RunScript(const std::string& script) override {
            scripts.push_back(script);
            return true;
        }
        std::vector<std::string> scripts;
    };
    auto page = std::make_shared<Page>();
    RobotConnectBackgroundWnd window(page, nullptr, &theApp.GetUIManager());
    OutboundConnectionResult result;
    result.resultCode = 4;
    // Both names are saved because setRemoteName sets the pair. They are restored right after the
    // call under test, before any check can leave the test early.
    const std::string shortName = g_stationConfig.getRemoteName(true),
                      fullName = g_stationConfig.getRemoteName(false);
    g_stationConfig.setRemoteName(std::string(2000, 'r'), fullName);
    window.OnConnectionFailed(result, "Back");
    g_stationConfig.setRemoteName(shortName, fullName);
    EXPECT_EQ(std::string(window.GetTitle()),
              "");  // sent with connectingToRobotError, then emptied
    ASSERT_FALSE(page->scripts.empty());
    // The length is that of the call with an empty text, plus the 1023 characters that remain of
    // the title; the 4 is the result code set above.
    EXPECT_EQ(page->scripts.back().size(),
              std::string("connectingToRobotError(\"\", 4);").size() + 1023);
    // The message is cut to the same limit as the title but, unlike the title, is still in the
    // window after the call.
    EXPECT_EQ(std::string(window.GetMessage()).size(), 1023u);
    EXPECT_EQ(window.GetButtonText(), "Back");
    EXPECT_FALSE(window.IsCancelEnabled());
}
