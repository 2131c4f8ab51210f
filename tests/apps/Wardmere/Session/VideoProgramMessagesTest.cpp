/*
 * Feeds VideoProgramMessages what the video program sends and checks what it turns into: page
 * scripts, device and stroke updates, robot commands, wizard calls or a disconnection. Messages
 * come by two routes: numbered codes with a value through OnFromVideoMessage, and text buffers
 * through OnCopyData, which depends on the sender's window and process. Results are read from the
 * fakes and from the links, lambdas that write into the fixture's lists. Robot commands go through
 * a started KZController, so a test has to wait for them.
 */
#include <gtest/gtest.h>

#include "Brisolt/IniUtils.h"
#include "Elsmere/Elsmere.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/GallwentTestControl.h"
#include "Jandrel/JandrelMessages.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/Session/VideoProgramMessages.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/FakeStethoscope.h"
#include "tests/apps/Wardmere/RecordingOutputs.h"
#include "tests/apps/Wardmere/RecordingSessionView.h"
#include "tests/support/TempProductRoot.h"
#include "win32/Window.h"

namespace {
using namespace std::chrono_literals;

// Puts the process id in the upper 32 bits and a window number in the lower, so equal numbers in
// different processes still give different handles. The shift needs a 64-bit pointer.
HWND Handle(std::uintptr_t pid, std::uintptr_t id) {
    return reinterpret_cast<HWND>((pid << 32) | id);
}

class VideoProgramMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        GallwentTestControl::Reset();
        GallwentTestControl::SetConnected(true, 1);
        Jandrel::ClearRecorded();
        ASSERT_TRUE(controller->Start());
        // The last connection is global, and CameraListAndStrokeImageStillWork turns it into a
        // multi-party one, so it is emptied before and after a test.
        LastOutboundConnection::Store(OutboundConnectionResult{});
        links.controller = [this] { return controller; };
        links.videoWindowRect = [] { return RECT{0, 0, 640, 480}; };
        links.videoProgram = [this] { return VideoProgramIdentity{videoWindow, kVideoPid}; };
        links.selectStrokeImage = [this](const std::string& name) { strokes.push_back(name); };
        links.addVideoDevice = [this](int index, const std::string& name) {
            devices.push_back("add " + std::to_string(index) + " " + name);
        };
        links.removeVideoDevice = [this](int index, const std::string& name) {
            devices.push_back("remove " + std::to_string(index) + " " + name);
        };
        engine.SimulateZoomScrollAllowed(true);
    }
    void TearDown() override {
        LastOutboundConnection::Store(OutboundConnectionResult{});
        GallwentTestControl::Reset();
    }

    // Waits up to five seconds for n lines, then returns what has been sent. That can be more than
    // n, which is why the tests check the size as well.
    std::vector<std::string> Lines(std::size_t n) {
        EXPECT_TRUE(GallwentTestControl::WaitForSentCommands(n, 5s));
        return GallwentTestControl::SentLines();
    }
    // The process id is passed apart from the handle, so a test can make the two disagree.
    LRESULT CopyData(HWND sender, DWORD pid, int id, const std::string& text) {
        COPYDATASTRUCT data = Jandrel::MakeBufferMessage(id, text);
        return messages().OnCopyData(sender, pid, &data);
    }
    // Built on first use, so a test can still add links before that. Later calls return the same
    // object, which keeps state such as the step and the running wheel timer.
    VideoProgramMessages& messages() {
        if (!m_messages)
            m_messages = std::make_unique<VideoProgramMessages>(
                view, links, engine, recorded.Outputs(), stethoscope.Access());
        return *m_messages;
    }

    static constexpr DWORD kVideoPid = 4242;
    HWND videoWindow = Handle(kVideoPid, 7);
    std::shared_ptr<KZController> controller = std::make_shared<KZController>();
    RecordingSessionView view;
    VideoProgramMessages::Links links;
    Farrowby engine;
    RecordingOutputs recorded;
    FakeStethoscopeAccess stethoscope;
    // Bound to a list inside view, so view must be declared above it.
    std::vector<std::string>& scripts = view.mainFrameScripts;
    std::vector<std::string> strokes, devices;
    // Declared last and so destroyed first, while the view, the links and the engine it was given
    // still exist.
    std::unique_ptr<VideoProgramMessages> m_messages;
};

// The refused messages come first, so the empty script list shows that none of the four ran. Both
// window and process must match: a handle is a plain number, and another process can name it too.
TEST_F(VideoProgramMessagesTest, PageScriptOnlyFromTheVideoProgramsWindowAndProcess) {
    EXPECT_EQ(CopyData(Handle(999, 7), 999, 69, "alert(1)"), 0) << "another process";
    EXPECT_EQ(CopyData(Handle(kVideoPid, 8), kVideoPid, 69, "alert(2)"), 0)
        << "another window of it";
    EXPECT_EQ(CopyData(videoWindow, 999, 69, "alert(3)"), 0)
        << "its handle, sent by another process";
    EXPECT_EQ(CopyData(nullptr, 0, 69, "alert(4)"), 0);
    EXPECT_TRUE(scripts.empty());
    EXPECT_EQ(CopyData(videoWindow, kVideoPid, 69, "showVideoHint();"), 1);
    EXPECT_EQ(scripts, std::vector<std::string>{"showVideoHint();"});
}

TEST_F(VideoProgramMessagesTest, CameraListAndStrokeImageStillWork) {
    // The first byte is 1 for an added camera and 0 for a removed one, the second is its index,
    // and the name follows. The length is given because a zero byte would otherwise end the
    // string.
    const std::string added = std::string("\x01\x02", 2) + "USB Cam";
    const std::string removed = std::string("\x00\x02", 2) + "USB Cam";
    EXPECT_EQ(CopyData(videoWindow, kVideoPid, 52, added), 1);
    EXPECT_EQ(CopyData(videoWindow, kVideoPid, 52, removed), 1);
    // From here on the message is still answered with 1, but the device list stays at its two
    // entries.
    LastOutboundConnection::Update([](OutboundConnectionResult& result) {
        result.spPluriSenceInfo = std::make_shared<SipPluriSenceInfo>();  // a multi-party session
    });
    EXPECT_EQ(CopyData(videoWindow, kVideoPid, 52, added), 1);
    EXPECT_EQ(devices, (std::vector<std::string>{"add 2 USB Cam", "remove 2 USB Cam"}));
    // The stroke image is used although the answer is 0, so the answer does not tell whether a
    // message was handled.
    EXPECT_EQ(CopyData(videoWindow, kVideoPid, 71, "stroke3.png"), 0);
    EXPECT_EQ(strokes, std::vector<std::string>{"stroke3.png"});
    EXPECT_EQ(CopyData(Handle(1, 1), 1, 52, added), 0);
    EXPECT_EQ(devices.size(), 2u);
}

TEST_F(VideoProgramMessagesTest, AnOpenWizardGetsTheCamerasAndTheErrorOtherwiseTheSessionEnds) {
    ElsmereCEF wizard;
    // The wizard links have to be set before the first messages() call, which hands the links
    // over.
    links.wizardShowing = [&wizard] { return wizard.IsShowing(); };
    links.wizardActive = [&wizard] { return wizard.IsWizardActive() != 0; };
    links.wizardError = [&wizard](const std::string& text) {
        wizard.SetError(text, true, IElsmere::kRetryDevices, nullptr);
    };
    links.wizardAddCamera = [&wizard](int i, const std::string& n) { wizard.AddCamera(i, n); };
    links.wizardRemoveCamera = [&wizard](int i) { wizard.RemoveCamera(i); };
    // The fixture has no product root, so this one must exist before the ini path is used.
    TempProductRoot root;
    IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", "ErrorText",
                         std::string("No camera"));
    WNDCLASSA wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VideoProgramTestParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowA("VideoProgramTestParent", "", 0, 0, 0, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(wizard.Show(parent));
    // Code 16 reports an error whose text stands in the Video ini file. An open wizard shows it;
    // after Exit the same code ends the session with result 8 and that text.
    messages().OnFromVideoMessage(16, 0);
    // Keeping the two bytes in a string of their own also stops the C of "Cam" from being read as
    // another hex digit of the second escape.
    EXPECT_EQ(CopyData(videoWindow, kVideoPid, 52, std::string("\x01\x03", 2) + "Cam"), 1);
    EXPECT_EQ(wizard.Errors(), std::vector<std::string>{"No camera|1|8|"});
    EXPECT_EQ(wizard.Cameras(), std::vector<std::string>{"Cam"});
    EXPECT_TRUE(devices.empty());
    wizard.Exit();
    messages().OnFromVideoMessage(16, 0);
    const auto disconnections = GallwentTestControl::Disconnections();
    // One disconnection, from the second code 16, shows that the first caused none.
    ASSERT_EQ(disconnections.size(), 1u);
    EXPECT_EQ(disconnections[0].resultCode, 8);
    EXPECT_EQ(disconnections[0].text, "No camera");
    DestroyWindow(parent);
}

TEST_F(VideoProgramMessagesTest, ZoomAndLaserCodesBecomeRobotControllerLines) {
    // The value is the zoom in hundredths: 150 / 100 = 1.5, the number expected on the blackboard
    // too.
    messages().OnFromVideoMessage(54, 150);  // main camera to 1.5
    messages().OnFromVideoMessage(11, 1);    // laser mode
    const auto lines = Lines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("1.5"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "LaserControl -Mode 1");
    EXPECT_EQ(controller->GetBlackboard()->m_zoomValue.Get(), 1.5);
    EXPECT_FALSE(controller->GetBlackboard()->m_zoomSecondaryCamera.Get());
}

TEST_F(VideoProgramMessagesTest, PageCallsWheelAndSmallCodes) {
    messages().OnFromVideoMessage(22, 0);
    messages().OnFromVideoMessage(24, 1);
    messages().OnFromVideoMessage(24, 0);
    EXPECT_EQ(recorded.calls,
              (std::vector<std::string>{"setFullScreenAllowed(true);", "forcedDualVideo(true);",
                                        "forcedLeaveDualVideo();"}));
    // Two wheel steps of the second camera inside one timer period start timer 4 once.
    messages().OnFromVideoMessage(9, (1 << 16) | 120);
    messages().OnFromVideoMessage(9, (1 << 16) | 120);
    // The low word, 120, is one wheel notch, and the 1 in the high word picks the second camera.
    // The second notch finds the timer running and starts no other; OnWheelTimer(4) then sends one
    // line for both.
    EXPECT_EQ(view.frameTimers, (std::vector<std::pair<UINT_PTR, UINT>>{{4, 50}}));
    messages().OnWheelTimer(4);
    EXPECT_EQ(Lines(1).size(), 1u);
    // Step property never below 0.
    messages().OnFromVideoMessage(62, 0);
    messages().OnFromVideoMessage(62, 1);
    // Value 0 lowers the step and 1 raises it. Down from 0 stays at 0 and up gives 1; had the
    // first code gone to -1, the result would be 0.
    EXPECT_EQ(messages().Step(), 1u);
    // Pointer codes act only in session, and a guest does nothing.
    GallwentTestControl::SetConnected(true, 2);
    messages().OnFromVideoMessage(66, 0);
    // The count covers the whole test, and the wheel has already sent one line, so a wait for a
    // second one must run out.
    EXPECT_FALSE(GallwentTestControl::WaitForSentCommands(2, 50ms));
    // Recording start stops a playing stethoscope with blue box 8.
    stethoscope.current = std::make_shared<FakeStethoscope>(SessionStethoscope::kEko,
                                                            SessionStethoscope::kStatusPlaying);
    // The stethoscope was put in place after messages() built its object, so the current one must
    // be looked up when the code arrives.
    messages().OnFromVideoMessage(56, 1);
    EXPECT_EQ(Jandrel::BlueBoxMessages(), std::vector<int>{8});
    EXPECT_EQ(stethoscope.current->calls, std::vector<std::string>{"StopIfPlaying"});
}
}  // namespace
