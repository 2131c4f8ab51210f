/*
 * Drives the setup wizard's handlers, page functions and application interface against recording
 * windows and a temporary product root. The fixture supplies a frame whose callbacks write down
 * what they were asked, while its window procedure stores posted messages in the shared g_posted.
 * A typical test calls OnShowElsmere, takes the wizard from theApp, moves it on by a message or a
 * direct call, pumps, and then calls OnElsmereComplete by hand, because the test window records
 * the completion message without acting on it. theApp and the registered page bodies outlive a
 * test, so whatever a test changes there has to be put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "Anvelle/LogCapture.h"
#include "Brisolt/IniUtils.h"
#include "Elsmere/Elsmere.h"
#include "Gallwent/GallwentTestControl.h"
#include "Gallwent/NetworkAnalyzer.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/WizardBodies.h"
#include "apps/Wardmere/Session/AudioVideoSetup.h"
#include "apps/Wardmere/Session/VideoProgramMessages.h"
#include "apps/Wardmere/Shell/AudioVideoWizard.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/FakeStethoscope.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "tests/apps/Wardmere/RecordingSessionView.h"
#include "tests/support/TempProductRoot.h"
#include "win32/Window.h"

namespace {

// The defaulted comparison lets a test compare a whole vector of messages with one EXPECT_EQ, so
// order and surplus messages count too.
struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Posted&) const = default;
};
// Global because a window procedure is a plain function with no access to the fixture. The frame's
// postToSelf adds to it as well.
std::vector<Posted> g_posted;
// Keeps messages from 0x800 to 0x8FF and lets other window traffic pass unrecorded, so that exact
// comparisons do not depend on it. The main frame and the view share this procedure, so a message
// to either one lands in the same list.
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= 0x800 && message <= 0x8FF) g_posted.push_back({message, wParam, lParam});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Gives -1 when the key is absent, which keeps a missing setting apart from one that was written
// as 0.
int ElsmereSetting() {
    int value = -1;
    IniUtils::ReadValue<int>(IniUtils::IniFile::GetVIXAIniPath(), "System", "Elsmere", &value, -1,
                             1024);
    return value;
}

// The main frame's window (records what is posted to it) and the main view's window, and what
// the wizard handlers asked of the frame.
class AudioVideoWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        WNDCLASSA wc;
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "WizardTestFrame";
        RegisterClassA(&wc);
        mainFrame = CreateWindowA("WizardTestFrame", "", 0, 0, 0, 1600, 1200, nullptr, nullptr,
                                  nullptr, nullptr);
        view = CreateWindowA("WizardTestFrame", "", 0, 0, 0, 1366, 768, mainFrame, nullptr, nullptr,
                             nullptr);
        // The program's global frame handle now names the recording window. TearDown clears it
        // before destroying the window, so the global does not keep a dead handle.
        g_mainFrameHwnd = mainFrame;
        g_posted.clear();
        g_userPreferences.SetUserName("ann");
        // The lambda reads the member when it is called, so a test can set view to null after
        // SetUp and the handlers will see it. The same holds for signingOut below.
        frame.viewWindow = [this] { return view; };
        frame.closingOrSigningOut = [this] { return signingOut; };
        // Records at once, without the message queue, so what a handler posts to its own frame is
        // in g_posted before any pump.
        frame.postToSelf = [](UINT message, WPARAM wParam) {
            g_posted.push_back({message, wParam, 0});
        };
        frame.resetSignIn = [this] { asked.push_back("reset sign-in"); };
        frame.showIdpLoginPage = [this] { asked.push_back("identity-provider page"); };
        frame.restartSip = [this] { asked.push_back("restart SIP"); };
        frame.attachFleetCallbacks = [this] { asked.push_back("attach fleet callbacks"); };
    }
    void TearDown() override {
        // theApp lives as long as the test process. A wizard or a page name left in it would
        // change how the next test starts.
        theApp.SetElsmereCEF(nullptr);
        theApp.m_networkTestsFromPage.clear();
        g_mainFrameHwnd = nullptr;
        DestroyWindow(mainFrame);
        GallwentTestControl::Reset();
    }
    // Dispatches what is queued, then returns a copy of everything recorded since the last clear,
    // including messages that an earlier pump delivered.
    std::vector<Posted> Pump() {
        win32::PumpPendingMessages();
        return g_posted;
    }

    TempProductRoot root;
    HWND mainFrame = nullptr;
    HWND view = nullptr;
    bool signingOut = false;
    std::vector<std::string> asked;
    av_wizard::Frame frame;
};

TEST(AudioVideoWizardReport, TheReportNamesSystemUserDateAndTimeWithACheckedUserName) {
    // tm_year counts from 1900 and tm_mon from zero, so 126 and 11 stand for December 2026. The
    // one-digit hour, minute and second must come out padded to 070509.
    std::tm time{};
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 16;
    time.tm_hour = 7;
    time.tm_min = 5;
    time.tm_sec = 9;
    EXPECT_EQ(av_wizard::ReportFileName("Helmstead", "ann", time),
              "Helmstead_ann_20261216_070509.txt");
    LogCapture log;
    // A user name with path characters must not become part of a file name. The word "unknown"
    // takes its place, and the rest of the name is built as before.
    EXPECT_EQ(av_wizard::ReportFileName("Helmstead", "../../etc/x", time),
              "Helmstead_unknown_20261216_070509.txt");
    EXPECT_TRUE(log.Contains("refused user name"));
}

TEST_F(AudioVideoWizardTest, TheApplicationInterfaceAnswersTheWizard) {
    WizardApplication app;
    const WizardWindowSize size = app.GetWizardWindowSize();
    EXPECT_EQ(std::vector<int>({size.left, size.top, size.right, size.bottom}),
              std::vector<int>({0, 0, 500, 500}));
    int x = 0, y = 0;
    app.GetMainWindowPosition(x, y);  // no main frame in this test
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({132, 5}));
    EXPECT_EQ(app.GetFarrowby(), &theApp.GetFarrowby());
    EXPECT_TRUE(app.GetSharedText()->empty());

    // Starts at 1 so that the 0 read afterwards proves a write. The second call shows that
    // clearing an already cleared setting leaves it at 0.
    IniUtils::WriteValue<int>(IniUtils::IniFile::GetVIXAIniPath(), "System", "Elsmere", 1);
    app.ClearWizardPending();
    app.ClearWizardPending();
    EXPECT_EQ(ElsmereSetting(), 0);

    // The file does not exist yet, so this null is the answer for a missing resource.
    EXPECT_EQ(app.LoadWaveResource(nullptr, "chime.wav"), nullptr);
    const auto folder = root.Path() / "programs" / "resources" / "WAVE";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "chime.wav", std::ios::binary) << "RIFF0000WAVE";
    HGLOBAL wave = app.LoadWaveResource(nullptr, "chime.wav");
    ASSERT_NE(wave, nullptr);
    // The length is given because the loaded bytes need not end in a zero. The 12 characters are
    // the whole file.
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(wave)), 12), "RIFF0000WAVE");
    // This path leads back to the file that has just loaded, so the null comes from the form of
    // the name and not from a missing file.
    EXPECT_EQ(app.LoadWaveResource(nullptr, "../WAVE/chime.wav"), nullptr);

    app.RunNetworkTest();  // not asked for by the sign-in page: no report to the fleet service
    ASSERT_TRUE(NetworkAnalyzer::Latest());
    EXPECT_FALSE(NetworkAnalyzer::Latest()->ReportsToFms());
    // A page name here marks the test as asked for by the sign-in page, and that alone turns
    // reporting on for the next run.
    theApp.m_networkTestsFromPage = "signinIdp";
    app.RunNetworkTest();
    EXPECT_TRUE(NetworkAnalyzer::Latest()->ReportsToFms());
}

TEST_F(AudioVideoWizardTest, ACompletedDeviceWizardBringsTheEndpointListAndIsReleased) {
    IniUtils::WriteValue<int>(IniUtils::IniFile::GetVIXAIniPath(), "System", "Elsmere", 1);
    av_wizard::OnShowElsmere(frame, 1, 0);
    std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF();
    ASSERT_TRUE(wizard);
    // The date and time come from the clock, so just their digit counts are checked. The user name
    // is the one set in SetUp.
    EXPECT_TRUE(
        std::regex_match(wizard->ReportFile(), std::regex(R"(Helmstead_ann_\d{8}_\d{6}\.txt)")))
        << wizard->ReportFile();
    EXPECT_TRUE(wizard->IsShowing());
    EXPECT_EQ(wizard->Mode(), 1);
    EXPECT_FALSE(wizard->FromPage());

    wizard->Complete();
    EXPECT_EQ(ElsmereSetting(), 0);
    // Completion travels through the message queue, so it shows up after a pump. This window does
    // not act on it, which is why the handler is called directly on the next line.
    EXPECT_EQ(Pump(), (std::vector<Posted>{Posted{0x814, 0, 0}}));
    av_wizard::OnElsmereComplete(frame);
    // No pump is needed here, since postToSelf writes straight into g_posted.
    EXPECT_EQ(g_posted.back(), (Posted{0x811, 2, 0}));
    EXPECT_FALSE(theApp.GetElsmereCEF());
    // A device wizard ends without touching the sign-in, the SIP connection or the fleet
    // callbacks. Those steps belong to network tests begun on a page.
    EXPECT_TRUE(asked.empty());
}

TEST_F(AudioVideoWizardTest, TheCameraStepStartsTheEngineForTheWizardsWindow) {
    // The setup object in theApp is shared by the whole process, so it is kept here and put back
    // at the end.
    auto saved = theApp.GetAudioVideoSetup();
    AudioVideoSetup::Links links;
    links.engineInitialized = [] { return true; };
    links.raiseEvent = [](const std::string&, bool) {};
    auto setup = std::make_shared<AudioVideoSetup>(links);
    // Gives the list something to lose. Without this entry the empty list checked below would
    // prove nothing.
    setup->AddVideoDevice(0, "Old Cam");
    theApp.SetAudioVideoSetup(setup);

    av_wizard::OnShowElsmere(frame, 1, 0);
    std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF();
    ASSERT_TRUE(wizard);
    // Posted to the wizard's own window, so the step is taken while Pump dispatches and not at
    // this call.
    PostMessageA(wizard->GetWindow(), ElsmereBase::kNextStepMessage, 0, 0);
    Pump();
    EXPECT_TRUE(theApp.GetFarrowby().IsInitialized());
    EXPECT_EQ(theApp.GetFarrowby().LastCommonInit().videoParent, wizard->GetWindow());
    std::vector<std::string> cameras;
    setup->GetVideoCaptureDevices(cameras);
    EXPECT_TRUE(cameras.empty()) << "the start cleared the video program's list";
    // The engine was started with the wizard's window as its video parent. It belongs to theApp
    // and would otherwise still be running in the next test.
    theApp.StopFarrowby(false);
    theApp.SetAudioVideoSetup(saved);
}

TEST_F(AudioVideoWizardTest, TheEndDuringSignOutIsLeftAloneAndAWizardThatCannotShowIsReleased) {
    av_wizard::OnShowElsmere(frame, 1, 1);
    ASSERT_TRUE(theApp.GetElsmereCEF());
    EXPECT_TRUE(theApp.GetElsmereCEF()->FromPage());
    // Forcing the end sets the outcome but does not release the wizard. Releasing is left to
    // OnElsmereComplete, which returns early here because of the sign-out.
    av_wizard::EndAudioVideoWizardIfActive();
    EXPECT_EQ(theApp.GetElsmereCEF()->GetOutcome(), ElsmereBase::Outcome::Forced);
    signingOut = true;
    LogCapture log;
    av_wizard::OnElsmereComplete(frame);
    EXPECT_TRUE(log.Contains("Doing nothing because of close/sign out."));
    EXPECT_TRUE(theApp.GetElsmereCEF());

    // The handler now gets no view window to show the wizard in. Neither the new wizard nor the
    // one still held from above may remain in theApp.
    view = nullptr;
    av_wizard::OnShowElsmere(frame, 1, 0);
    EXPECT_FALSE(theApp.GetElsmereCEF());
}

// Both pages get the same steps in the same order, except that "signinIdp" also shows the
// identity-provider page right after the sign-in reset.
TEST_F(AudioVideoWizardTest, NetworkTestsFromTheSignInPageLeadBackToIt) {
    struct Case {
        const char* fromPage;
        std::vector<std::string> asked;
    } cases[] = {
        {"signinIdp",
         {"reset sign-in", "identity-provider page", "restart SIP", "attach fleet callbacks"}},
        {"enterprise", {"reset sign-in", "restart SIP", "attach fleet callbacks"}},
    };
    for (const Case& c : cases) {
        // The fixture is shared by both rows, so the first row's steps and messages must go before
        // the second is compared exactly.
        asked.clear();
        g_posted.clear();
        theApp.m_networkTestsFromPage = c.fromPage;
        av_wizard::OnShowElsmere(frame, 2, 1);  // as the sign-in handler posts it
        std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF();
        ASSERT_TRUE(wizard);
        ASSERT_TRUE(NetworkAnalyzer::Latest());
        EXPECT_TRUE(NetworkAnalyzer::Latest()->ReportsToFms());
        // In mode 2 a single next step finishes the wizard, so the completion message is the one
        // message expected.
        PostMessageA(wizard->GetWindow(), ElsmereBase::kNextStepMessage, 0, 0);
        EXPECT_EQ(Pump(), (std::vector<Posted>{Posted{0x814, 0, 0}}));
        LogCapture log;
        av_wizard::OnElsmereComplete(frame);
        EXPECT_TRUE(log.Contains("RunNetworkTestFromSignIn completed"));
        EXPECT_EQ(asked, c.asked) << c.fromPage;
        // The page name is used up on completion. If it stayed, a later network test would also
        // count as coming from the page.
        EXPECT_TRUE(theApp.m_networkTestsFromPage.empty());
        EXPECT_EQ(g_posted.size(), 1u);  // no endpoint list
        EXPECT_FALSE(theApp.GetElsmereCEF());
    }
}

TEST(WizardBodies, TheOverlayIsScaledFromThePageToTheFrame) {
    struct Case {
        int pageWidth, pageHeight;
        double zoom;
        // Empty where no rectangle may be given: a page size that is zero or negative, a zoom that
        // is not finite, or a result too large for a coordinate.
        std::optional<RECT> expected;
    } cases[] = {
        {800, 600, 1.0, RECT{20, 40, 600, 400}},
        {800, 600, 0.5, RECT{10, 20, 300, 200}},
        {0, 600, 1.0, std::nullopt},
        {800, -1, 1.0, std::nullopt},
        {800, 600, std::nan(""), std::nullopt},
        {800, 600, HUGE_VAL, std::nullopt},
        {1, 1, 1e12, std::nullopt},  // beyond any window coordinate
    };
    for (const Case& c : cases) {
        // Each number is multiplied by the zoom and by frame size over page size. In the first row
        // 10 * 1600 / 800 gives 20 and 20 * 1200 / 600 gives 40. The 300 becomes 600 without the
        // left edge being added, and a zoom of 0.5 halves all four results.
        const auto rect = wizard_bodies::OverlayRect(10, 20, 300, 200, c.pageWidth, c.pageHeight,
                                                     c.zoom, 1600, 1200);
        // Stops the test on a mismatch, so that c.expected is known to hold a value when it is
        // read below.
        ASSERT_EQ(rect.has_value(), c.expected.has_value()) << c.pageWidth << " " << c.zoom;
        if (rect) {
            EXPECT_EQ(std::vector<LONG>({rect->left, rect->top, rect->right, rect->bottom}),
                      std::vector<LONG>({c.expected->left, c.expected->top, c.expected->right,
                                         c.expected->bottom}));
        }
    }
}

// Builds an argument list like the one a page function receives. The order in the braces becomes
// the index in the list.
CefRefPtr<CefListValue> List(std::initializer_list<CefRefPtr<CefValue>> values) {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    size_t i = 0;
    for (const auto& v : values) list->SetValue(i++, v);
    return list;
}
// A CefValue carries its type, so the helpers are kept apart by type: pixel sizes go in as
// integers and the zoom as a double.
CefRefPtr<CefValue> IntValue(int i) {
    CefRefPtr<CefValue> v = CefValue::Create();
    v->SetInt(i);
    return v;
}
CefRefPtr<CefValue> DoubleValue(double d) {
    CefRefPtr<CefValue> v = CefValue::Create();
    v->SetDouble(d);
    return v;
}
CefRefPtr<CefValue> TextValue(const std::string& s) {
    CefRefPtr<CefValue> v = CefValue::Create();
    v->SetString(s);
    return v;
}
CefRefPtr<CefValue> BoolValue(bool b) {
    CefRefPtr<CefValue> v = CefValue::Create();
    v->SetBool(b);
    return v;
}

TEST_F(AudioVideoWizardTest, PageBodiesActOnTheWizardAsTheyAreAllowedTo) {
    // Built directly and not stored in theApp, because the page bodies reach the wizard through
    // the targets they are given.
    auto wizard = std::make_shared<ElsmereCEF>(std::make_shared<WizardApplication>(), "r.txt",
                                               false, 1, true);
    // In order: the wizard, whether a handler is present, the window to post to, and whether a
    // session is running. The calls further down change one of these at a time.
    wizard_bodies::Targets targets{wizard, true, mainFrame, false};
    auto position = List({IntValue(10), IntValue(20), IntValue(300), IntValue(200), IntValue(800),
                          IntValue(600), DoubleValue(1.0)});
    wizard_bodies::UpdateAVWVideoPosition(position, targets);
    // The page is 800 by 600 and the main frame 1600 by 1200, so 300 and 200 are doubled.
    EXPECT_EQ(wizard->OverlayRect().right, 600);
    EXPECT_EQ(wizard->OverlayRect().bottom, 400);
    auto zeroWidth = List({IntValue(1), IntValue(1), IntValue(1), IntValue(1), IntValue(0),
                           IntValue(600), DoubleValue(1.0)});
    wizard_bodies::UpdateAVWVideoPosition(zeroWidth, targets);
    EXPECT_EQ(wizard->OverlayRect().right, 600);  // unchanged

    auto error = List({TextValue("No microphone"), BoolValue(true)});
    wizard_bodies::ShowAVWizardError(error, targets);                    // not active yet: nothing
    wizard_bodies::ShowAVWizardVideo(List({BoolValue(true)}), targets);  // need not be active
    EXPECT_TRUE(wizard->OverlayVisible());
    wizard->Start(1);
    wizard_bodies::ShowAVWizardError(error, {wizard, false, mainFrame, false});  // no handler
    wizard_bodies::ShowAVWizardError(error, targets);
    // Exactly one entry shows that the call before Start and the call without a handler were both
    // dropped.
    EXPECT_EQ(wizard->Errors(), std::vector<std::string>{"No microphone|1|8|"});

    wizard_bodies::StartAVWizard({nullptr, true, mainFrame, true}, 1);  // in a session
    wizard_bodies::StartAVWizard({nullptr, true, mainFrame, false}, 1);
    wizard_bodies::StartAVWizard({nullptr, true, mainFrame, false}, 2);
    // The call made in a session posts nothing. The other two carry the mode in wParam and 1 in
    // lParam, the values OnShowElsmere takes as mode and from-page.
    EXPECT_EQ(Pump(), (std::vector<Posted>{{0x813, 1, 1}, {0x813, 2, 1}}));
}

TEST(WizardBodies, EveryWizardFunctionAndTheNetworkTestsHaveABody) {
    // Empties the shared table first, so that a body found below can only come from the two Add
    // calls.
    ClearBrowserBodies();
    AddWizardBrowserBodies(theApp);
    AddNetworkBrowserBodies(theApp);
    for (const char* name :
         {"QXH_avWizardCheckMicSoundLevel", "QXH_avWizardCheckSpkSoundLevel", "QXH_avWizardClickB2",
          "QXH_avWizardGetDeviceNames", "QXH_avWizardNextStep", "QXH_avWizardPreviousStep",
          "QXH_closeAVWizard", "QXH_preCallTestCompleted", "QXH_setPreCallTestResults",
          "QXH_showAVWizardError", "QXH_showAVWizardVideo", "QXH_startAVWizard",
          "QXH_updateAVWVideoPosition", "QXH_runNetworkTests"})
        EXPECT_NE(FindBrowserBody(name), nullptr) << name;
    ClearBrowserBodies();
}

TEST_F(AudioVideoWizardTest, TheVideoProgramsNoticesGoToTheWizardOrTheDeviceList) {
    std::vector<std::string> events;
    AudioVideoSetup::Links links;
    links.engineInitialized = [] { return true; };
    // Stores path and value as one string, so a single comparison checks both as well as the
    // number of events.
    links.raiseEvent = [&events](const std::string& path, bool value) {
        events.push_back(path + (value ? " true" : " false"));
    };
    auto saved = theApp.GetAudioVideoSetup();
    auto setup = std::make_shared<AudioVideoSetup>(links);
    theApp.SetAudioVideoSetup(setup);

    VideoProgramMessages::Links videoLinks;
    av_wizard::LinkVideoProgram(videoLinks);
    // Puts 4242 in the upper 32 bits, the same number that the identity and OnCopyData are given
    // as the process. The shift is done on a uintptr_t because an int is too narrow for it.
    const HWND videoWindow = reinterpret_cast<HWND>((std::uintptr_t{4242} << 32) | 7);
    // Set after LinkVideoProgram so that this identity is the one in force when the messages are
    // handled.
    videoLinks.videoProgram = [videoWindow] { return VideoProgramIdentity{videoWindow, 4242}; };
    RecordingOutputs recorded;
    FakeStethoscopeAccess stethoscope;
    RecordingSessionView sessionView;
    VideoProgramMessages messages(sessionView, videoLinks, theApp.GetFarrowby(), recorded.Outputs(),
                                  stethoscope.Access());
    auto notice = [&](const std::string& text) {
        COPYDATASTRUCT data = Jandrel::MakeBufferMessage(52, text);
        return messages.OnCopyData(videoWindow, 4242, &data);
    };

    // The explicit length keeps the zero byte. As a plain C string the prefix would end after its
    // first byte.
    EXPECT_EQ(notice(std::string("\x01\x00", 2) + "USB Cam"), 1);
    std::vector<std::string> cameras;
    setup->GetVideoCaptureDevices(cameras);
    EXPECT_EQ(cameras, std::vector<std::string>{"USB Cam"});
    EXPECT_EQ(events, std::vector<std::string>{"/local_devices/update_devices true"});

    av_wizard::OnShowElsmere(frame, 1, 0);
    std::shared_ptr<ElsmereCEF> wizard = theApp.GetElsmereCEF();
    ASSERT_TRUE(wizard);
    // The same kind of notice now goes to the wizard, because one is showing.
    EXPECT_EQ(notice(std::string("\x01\x00", 2) + "Cam 2"), 1);
    // Message 16 carries no text of its own. The wording is read from the video ini file, so it
    // has to be written before the message is handled.
    IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "ErrorText",
                         std::string("No camera"));
    messages.OnFromVideoMessage(16, 0);
    EXPECT_EQ(wizard->Cameras(), std::vector<std::string>{"Cam 2"});
    EXPECT_EQ(wizard->Errors(), std::vector<std::string>{"No camera|1|8|"});
    // Still the one event from before the wizard opened, so neither notice was announced as a
    // device list change.
    EXPECT_EQ(events.size(), 1u);
    // The test's setup refers to the local events vector, so it must not stay in theApp after this
    // function returns.
    theApp.SetAudioVideoSetup(saved);
}

}  // namespace
