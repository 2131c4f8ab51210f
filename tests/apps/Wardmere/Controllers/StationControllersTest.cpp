/*
 * Runs the station's routes through the controller table and checks the JSON replies together with
 * their effects on the engine, the INI file, the shell and the main window. Tests that need a
 * window call MakeFrame, whose procedure logs each message into a global vector that FrameGot
 * searches. Others swap in a scripted message box or a shell handler, or write files under the
 * test's root before calling a route. The engine belongs to the global theApp, and some handlers
 * and paths are static, so tests that change these put them back themselves.
 */
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Anvelle/LogCapture.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/WmiHelper.h"
#include "apps/Wardmere/Controllers/StrokeImagesController.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "tests/apps/Wardmere/Controllers/ControllerTestFixture.h"
#include "win32/Constants.h"
#include "win32/MessageBox.h"
#include "win32/Process.h"
#include "win32/Window.h"

namespace {

std::vector<UINT> g_frameMessages;
LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_frameMessages.push_back(message);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A stand-in main frame that records what reaches it.
class StationControllersTest : public ControllerTest {
protected:
    // Registers the window in both places that hold the main frame: the dispatcher and
    // g_mainFrameHwnd. The log is cleared last, so messages sent during creation are not taken for
    // the result of a route.
    void MakeFrame() {
        WNDCLASSA wc;
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "ControllerTestFrame";
        RegisterClassA(&wc);
        frame = CreateWindowA("ControllerTestFrame", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
        UiDispatcher::SetMainWindow(frame);
        g_mainFrameHwnd = frame;
        g_frameMessages.clear();
    }
    // Posted messages only sit in the queue until pumped, so that comes first. The search covers
    // everything since MakeFrame, not just the latest call.
    bool FrameGot(UINT message) {
        win32::PumpPendingMessages();
        return std::count(g_frameMessages.begin(), g_frameMessages.end(), message) > 0;
    }
    // The window is taken out of both registrations before it is destroyed, so nothing can be sent
    // to a dead handle. A test that never called MakeFrame leaves frame null.
    void TearDown() override {
        UiDispatcher::SetMainWindow(nullptr);
        g_mainFrameHwnd = nullptr;
        if (frame) DestroyWindow(frame);
        ControllerTest::TearDown();
    }
    HWND frame = nullptr;
};

}  // namespace

// The close itself runs on a started station (StationShellTest).
TEST_F(StationControllersTest, CloseApplicationAnswersFalseWithoutTheMainFrame) {
    LogCapture log;
    EXPECT_EQ(CallText("POST", "app/app-controls/close-application"), "false");
    // The reply is a plain false in several cases; the log line pins down that the missing frame
    // was the reason.
    EXPECT_TRUE(log.Contains("No main frame to close."));
    UiDispatcher::SetUiThread(0);  // no UI thread at all
    EXPECT_EQ(CallText("POST", "app/app-controls/close-application"), "false");
    // A window that is not the station's frame is not closed.
    MakeFrame();
    EXPECT_EQ(CallText("POST", "app/app-controls/close-application"), "false");
    EXPECT_FALSE(FrameGot(WM_CLOSE));
}

TEST_F(StationControllersTest, NightModeSendsThePtzLineToTheEnginesCameraIndex) {
    // The flag picks the camera: false is the primary one, here index 1, and true the secondary,
    // here index 3. Different numbers make a mix-up visible.
    theApp.GetFarrowby().SimulateRemoteCameraIndex(false, 1);
    theApp.GetFarrowby().SimulateRemoteCameraIndex(true, 3);
    // An empty object means both fields are false: the primary camera with night mode off, which
    // produces the first line checked below, ending in 0.
    EXPECT_EQ(CallText("POST", "app/aux-camera/ptz-toggle-night-mode", "{}"), "true");
    EXPECT_EQ(CallText("POST", "app/aux-camera/ptz-toggle-night-mode",
                       R"({"secondary": true, "enabled": true})"),
              "true");
    EXPECT_EQ(GallwentTestControl::SentLines(),
              (std::vector<std::string>{"ptz -cameraIndex 1 -command 48 0",
                                        "ptz -cameraIndex 3 -command 48 1"}));
    // A string is not converted to a boolean; the handler throws instead of sending a line.
    EXPECT_THROW(Call("POST", "app/aux-camera/ptz-toggle-night-mode", R"({"enabled": "yes"})"),
                 std::exception);
}

TEST_F(StationControllersTest, DebugSwitchesAreReadAfreshFromTheMainIni) {
    const auto ini = IniUtils::IniFile::GetVIXAIniPath();
    EXPECT_EQ(CallText("GET", "app/debug-settings/debug-plurisence-settings"),
              "{\n\t\"debugPlurisenceSettingsEnabled\" : false\n}");
    // An unset timeout answers null as a whole, while the unset switch above answers false.
    EXPECT_EQ(CallText("GET", "app/debug-settings/debug-turn-server-settings"), "null");
    // Written after the first requests on purpose: a handler that cached its first answer would
    // fail the second round.
    IniUtils::WriteValue(ini, "EngineeringOnly", "DebugPlurisenceSettingsEnabled", true);
    IniUtils::WriteValue(ini, "EngineeringOnly", "TurnReachabilityTestTimeoutMs", std::string("0"));
    EXPECT_EQ(CallText("GET", "app/debug-settings/debug-plurisence-settings"),
              "{\n\t\"debugPlurisenceSettingsEnabled\" : true\n}");
    // A stored 0 comes back as the number 0, so it remains distinct from a timeout that is not
    // set.
    EXPECT_EQ(CallText("GET", "app/debug-settings/debug-turn-server-settings"),
              "{\n\t\"turnReachabilityTestTimeoutMs\" : 0\n}");
}

TEST_F(StationControllersTest, OperatingSystemDetailsAreTrimmedAndEmptyWhenUnknown) {
    const auto osRelease = root.root / "os-release";
    // The name has two leading blanks and a trailing tab inside its quotes and the version a blank
    // on each side, so both trimming and unquoting are exercised: " 12 " becomes "12".
    std::ofstream(osRelease)
        << "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"  Debian GNU/Linux 12 (bookworm)\t\"\nVERSION_ID=\" 12 \"\n";
    WmiHelper::SetOsReleasePath(osRelease);
    EXPECT_EQ(
        CallText("GET", "app/system-info/get-operating-system-details"),
        "{\n\t\"operatingSystem\" : \"Debian GNU/Linux 12 (bookworm)\",\n\t\"operatingSystemVersion\" : \"12\"\n}");
    // With an unreadable source both keys are still there, holding empty strings.
    WmiHelper::SetOsReleasePath(root.root / "missing");
    EXPECT_EQ(CallText("GET", "app/system-info/get-operating-system-details"),
              "{\n\t\"operatingSystem\" : \"\",\n\t\"operatingSystemVersion\" : \"\"\n}");
    // The path is static state, so the test does not leave it pointing into its own root.
    WmiHelper::SetOsReleasePath({});
}

TEST_F(StationControllersTest, EnvironmentSwitchAsksThenWritesClosesAndRelaunches) {
    const auto ini = IniUtils::IniFile::GetVIXAIniPath();
    MakeFrame();
    win32::MessageBoxScript boxes;

    // The answer has to be queued before the call, because the handler asks while the request is
    // still running.
    boxes.QueueAnswer(IDCANCEL);
    EXPECT_EQ(CallText("POST", "app/network-environment/set-network-environment",
                       R"({"environment": "Staging"})"),
              "{\n\t\"status\" : false\n}");
    // Cancelling leaves no trace: the INI file is not even created, and no restart is requested.
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_FALSE(theApp.GetRestartRequest().m_requested);

    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(CallText("POST", "app/network-environment/set-network-environment",
                       R"({"environment": "Staging"})"),
              "{\n\t\"status\" : true\n}");
    // One box for the cancelled attempt and one for the accepted one; the check stops the test
    // before index 1 could be out of range.
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].text, "Switching to the Staging Environment requires a restart.");
    EXPECT_EQ(boxes.Calls()[1].type, MB_OKCANCEL | MB_ICONWARNING);
    // Reading the value back through the other route shows that the name was really stored, not
    // just acknowledged.
    EXPECT_EQ(CallText("GET", "app/network-environment/get-network-environment"),
              "{\n\t\"environment\" : \"Staging\"\n}");
    // A switch needs both halves: the frame is told to close, and the restart request tells the
    // application to start again afterwards.
    EXPECT_TRUE(FrameGot(WM_CLOSE));
    EXPECT_TRUE(theApp.GetRestartRequest().m_requested);

    // A name that would start a new INI line or section: no box, nothing written.
    for (const char* body :
         {R"({"environment": "Dev\nEnvironment=Evil"})", R"({"environment": "[System]"})"}) {
        // The backslash and n reach the JSON parser as two characters and are decoded to a real
        // line break, so the first name would span two lines of the file.
        EXPECT_EQ(CallText("POST", "app/network-environment/set-network-environment", body),
                  "{\n\t\"status\" : false\n}");
    }
    // The count is unchanged from the accepted switch, so these names were turned down before the
    // user was asked.
    EXPECT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(CallText("GET", "app/network-environment/get-network-environment"),
              "{\n\t\"environment\" : \"Staging\"\n}");
}

TEST_F(StationControllersTest, FileOpenHandsOnlyMediaFilesOfTheMediaFoldersToTheShell) {
    const auto media = theApp.GetFarrowby().GetMediaFolder();
    std::filesystem::create_directories(media);
    std::ofstream(media / "Movie 1.webm") << "webm";
    std::ofstream(media / "run.sh") << "#!/bin/sh";
    std::ofstream(media / "report.pdf") << "#!/bin/sh";  // a script with a document's name
    // A newly written file has no execute permission, so it is added explicitly.
    std::filesystem::permissions(media / "report.pdf", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::ofstream(root.root / "outside.webm") << "webm";
    // The link lies inside the media folder but its target does not; the refusal below shows that
    // the target's location decides.
    std::filesystem::create_symlink(root.root / "outside.webm", media / "link.webm");

    std::vector<std::string> opened;
    auto previous = win32::SetShellHandler([&](const win32::ShellRequest& r) {
        opened.push_back(r.file);
        return 1u;
    });
    LogCapture log;
    // The blank is written as %20, so the file is found only if the handler decodes the path
    // first; the shell must then receive the decoded name.
    const std::string encodedInside = (media / "Movie%201.webm").string();
    EXPECT_EQ(CallText("POST", "app/file/open", "{\"filePath\": \"" + encodedInside + "\"}"),
              "true");
    EXPECT_EQ(log.Count("OsFileController File Open Succeeded"), 1u);

    // The seven paths are a script, a script named like a document, a file outside the folder, a
    // link leading outside, a climb through "..", a web address and a network share.
    for (const std::string& path :
         {(media / "run.sh").string(), (media / "report.pdf").string(),
          (root.root / "outside.webm").string(), (media / "link.webm").string(),
          (media / ".." / "outside.webm").string(), std::string("https://example.org/a.webm"),
          std::string("//server/share/a.webm")}) {
        EXPECT_EQ(CallText("POST", "app/file/open", "{\"filePath\": \"" + path + "\"}"), "false")
            << path;
    }
    // A number instead of a string is refused at parsing, with a log line of its own.
    EXPECT_EQ(CallText("POST", "app/file/open", R"({"filePath": 7})"), "false");
    EXPECT_EQ(log.Count("OsFileController: Failed to parse 'filePath' parameter."), 1u);
    // Seven, not eight: each path in the loop logs one failure, and the request that could not be
    // parsed does not add to them.
    EXPECT_EQ(log.Count("OsFileController File Open Failed"), 7u);
    // The handler writes to the local vector by reference, so it is removed first; placed before
    // the ASSERT, it also happens when that check ends the test early.
    win32::SetShellHandler(previous);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (media / "Movie 1.webm").string());
}

TEST_F(StationControllersTest, StrokeImagesComeFromTheNewerFolderFirstAndOnlyByPlainName) {
    const auto newer = StrokeImagesController::GetStrokeImagesFeb2024Folder();
    const auto older = StrokeImagesController::GetStrokeImagesFolder();
    std::filesystem::create_directories(newer);
    std::filesystem::create_directories(older);
    // The same name with different content in both folders shows which one is searched first;
    // old.png exists only in the older folder and tests the fallback.
    std::ofstream(newer / "both.png") << "NEW";
    std::ofstream(older / "both.png") << "OLD";
    std::ofstream(older / "old.png") << "OLDONLY";
    EXPECT_EQ(CallText("GET", "app/strokeImages?image_name=both.png"), "NEW");
    EXPECT_EQ(CallText("GET", "app/strokeImages?image_name=old.png"), "OLDONLY");
    // After decoding, these are an empty name, the parent folder, "../secret.png", "a\b.png",
    // "C:old.png" and a plain name that does not exist.
    for (const char* name : {"", "..", "..%2Fsecret.png", "a%5Cb.png", "C%3Aold.png", "none.png"}) {
        const Response r = Call("GET", std::string("app/strokeImages?image_name=") + name);
        // The type is image/png even when nothing is found, so a caller can recognise a miss only
        // by the empty body.
        EXPECT_EQ(r.contentType, "image/png");
        EXPECT_TRUE(r.body.empty()) << name;
    }
}

TEST_F(StationControllersTest, TelestrationAndWebRtcReachTheEngineAndTheRobot) {
    // The size goes in as a number but comes back as a JSON string, quotes included.
    EXPECT_EQ(CallText("PUT", "app/telestration/set_brush_size", R"({"size": 4, "isMain": true})"),
              "\"4\"");
    EXPECT_EQ(CallText("GET", "app/telestration/get_brush_size?isMain=true"), "\"4\"");
    // The flag is matched by exact case: "True" does not select the main brush, so the answer is
    // the other one's size, which is still 2.
    EXPECT_EQ(CallText("GET", "app/telestration/get_brush_size?isMain=True"), "\"2\"");
    EXPECT_THROW(Call("PUT", "app/telestration/set_brush_size", R"({"size": [4]})"),
                 std::exception);
    EXPECT_EQ(CallText("POST", "app/webrtc2qxrtp", R"({"sdp":"x"})"), "{\n\t\"success\" : true\n}");
    // The request body is passed on unchanged after the command word and a blank; it is not parsed
    // and written again.
    EXPECT_EQ(GallwentTestControl::SentCommands().back().text, R"(webrtc2qxrtp {"sdp":"x"})");
    EXPECT_EQ(GallwentTestControl::SentCommands().back().messageType, 2002);
}

TEST_F(StationControllersTest, MediaImageAndThumbnailComeFromTheEnginesShownPicture) {
    const auto media = root.root / "viewer";
    std::filesystem::create_directories(media);
    // A 4 x 2 24-bit BMP: rows of 12 bytes, bottom row first.
    std::vector<std::uint8_t> bmp(54 + 24, 0);
    // Writes a header field in the host's byte order, which matches the BMP format on a
    // little-endian machine. The 16-bit fields at 26 and 28 need only their low byte, as the
    // vector starts zeroed.
    const auto put32 = [&](size_t at, std::uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 2);
    bmp[26] = 1;
    bmp[28] = 24;
    // Each pixel byte holds its own offset, 54 to 77, so a shifted, swapped or flipped row would
    // change the comparison below.
    for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<std::uint8_t>(i);
    std::ofstream(media / "a.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    Farrowby& engine = theApp.GetFarrowby();
    // The folder has to be set before loading; its one file then becomes the picture the engine
    // shows.
    engine.SetMediaFolder(media.string());
    engine.LoadMediaFiles();

    const Response image = Call("GET", "app/imageDisplay");
    EXPECT_EQ(image.contentType, "image/bmp");
    EXPECT_EQ(image.body, bmp);
    // Parsing stops at the first character that is not a digit, so "2abc" asks for a width of 2.
    // Halving 4 x 2 gives 2 x 1, and a row of 2 x 3 = 6 bytes is padded to 8.
    const Response thumbnail = Call("GET", "app/imageDisplay?th=2abc");
    ASSERT_EQ(thumbnail.body.size(), 54u + 8u);
    EXPECT_EQ(thumbnail.body[18], 2);  // width 2, height 1
    EXPECT_EQ(thumbnail.body[22], 1);
    // A width of 0 yields an empty body, while text without a leading number throws.
    EXPECT_TRUE(Call("GET", "app/imageDisplay?th=0").body.empty());
    EXPECT_THROW(Call("GET", "app/imageDisplay?th=abc"), std::invalid_argument);
    // The engine belongs to the global application object, so the loaded file and the folder
    // setting would otherwise carry over into later tests.
    engine.DismissMediaFiles();
    engine.SetMediaFolder("");
}

TEST_F(StationControllersTest, MicMuteAndSubscriptionsWithoutAContactList) {
    EXPECT_EQ(CallText("PUT", "app/audio/set_os_mic_mute", R"({"mute": true})"),
              "{\n\t\"success\" : true\n}");
    EXPECT_TRUE(theApp.GetFarrowby().GetOsMicrophoneMute());
    // A missing "mute" counts as false, so the empty object switches the microphone back on and
    // still reports success.
    EXPECT_EQ(CallText("PUT", "app/audio/set_os_mic_mute", "{}"), "{\n\t\"success\" : true\n}");
    EXPECT_FALSE(theApp.GetFarrowby().GetOsMicrophoneMute());
    EXPECT_EQ(CallText("POST", "app/contact_list/subscribe_to_contacts_status",
                       R"({"endpoints": [{"sipUri": "sip:a@b"}]})"),
              "false");
}

TEST_F(StationControllersTest, ServiceHostsComeFromTheNetworkEnvironment) {
    EXPECT_EQ(CallText("GET", "app/network-environment/get-network-environment"),
              "{\n\t\"environment\" : \"Production\"\n}");
    // Without configured hosts the key stays in the reply with a null value.
    EXPECT_EQ(CallText("GET", "app/network-environment/get-ambry-web-hosts"),
              "{\n\t\"hosts\" : null\n}");
    // The three literals form a single JSON document and go through one temporary stream, which
    // closes at the semicolon, before the next request. Earlier replies came from the state
    // without this file, so the values below also show that it is read afresh.
    std::ofstream(NetworkEnvironment::ConfigFilePath())
        << R"({"services": [{"service": 1, "platform": 0, "host": "devices.example.org"},)"
        << R"( {"service": 22, "platform": 0, "host": "tga.example.org"}, {"service": 23, "platform": 0, "host": "mmgs.example.org"}],)"
        << R"( "ambryWebHosts": {"production": "ambry.example.org", "staging": "ambry-staging.example.org"}})";
    EXPECT_EQ(
        CallText("GET", "app/network-environment/get-ambry-web-hosts"),
        "{\n\t\"hosts\" : \n\t{\n\t\t\"production\" : \"ambry.example.org\",\n\t\t\"staging\" : \"ambry-staging.example.org\"\n\t}\n}");
    // The number in each entry decides which route returns its host: 1 for devices, 22 for tga and
    // 23 for mmgs.
    EXPECT_EQ(CallText("GET", "app/network-environment/get-devices-api-host"),
              "{\n\t\"devicesApiHost\" : \"devices.example.org\"\n}");
    EXPECT_EQ(CallText("GET", "app/network-environment/get-tga-host"),
              "{\n\t\"tgaHost\" : \"tga.example.org\"\n}");
    EXPECT_EQ(CallText("GET", "app/network-environment/get-mmgs-host"),
              "{\n\t\"mmgsHost\" : \"mmgs.example.org\"\n}");
}
