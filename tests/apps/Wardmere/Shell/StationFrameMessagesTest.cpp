// The frame's message table: every own message has an entry and frees its payload, and the
// messages that reach the page, the message boxes, the zoom timers and the robot's queue.

#include "tests/apps/Wardmere/Shell/StationShellFixture.h"

using cef_engine::TestSurface;
using station_shell_test::StationTest;

// Both messages are sent, not posted, so the frame has handled them in this order before the wait
// begins. The page events they raise reach the recorder later, which is why the test waits for
// them before comparing.
TEST_F(StationTest, TheFrameHandsOnTheReloadOfTheApplicationsAndTheUpdatersFailure) {
    Start();
    PageEventRecorder recorder(browser->GetMainFrame());
    ASSERT_TRUE(recorder.Listening());
    SendMessageA(g_mainFrameHwnd, WM_RELOAD_ALL_VURADICARE_APPS, 0, 0);
    // With 2 as its WPARAM, the updater's message is expected to reach the page as
    // /idp/oauth/token-refresh-failure.
    SendMessageA(g_mainFrameHwnd, WM_FROM_UPDATER_MSG, 2, 0);
    ASSERT_TRUE(recorder.WaitFor(2));
    std::vector<std::string> seen;
    // Events under /segment/ are left out, so the two routes can be compared exactly, order
    // included.
    for (const auto& e : recorder.Events())
        if (e.path.rfind("/segment/", 0) != 0) seen.push_back(e.path);
    EXPECT_EQ(seen, (std::vector<std::string>{"/healthcareApplication/reloadAll",
                                              "/idp/oauth/token-refresh-failure"}));
}

TEST_F(StationTest, BroughtToTheFrontWithNoBrowserShownTheMainBrowserComesBack) {
    Start();
    LogCapture log;
    const HWND view = theApp.GetMainBrowserHandler()->GetBrowserWindowHandle();
    ASSERT_NE(view, nullptr);
    // The frame and the browser's view are both hidden, so the message finds no browser on screen
    // and has to bring the view back itself.
    ShowWindow(g_mainFrameHwnd, SW_HIDE);
    ShowWindow(view, SW_HIDE);
    SendMessageA(g_mainFrameHwnd, WM_BRING_TO_FRONT, 0, 0);
    EXPECT_TRUE(IsWindowVisible(view));
    EXPECT_TRUE(log.Contains("no browser was shown; the main browser is shown."));
    // Shown, it is only brought to the front.
    SendMessageA(g_mainFrameHwnd, WM_BRING_TO_FRONT, 0, 0);
    // The capture still holds the line from the first message, so a count of 1 means the second
    // one took the other path and logged nothing new.
    EXPECT_EQ(log.Count("no browser was shown"), 1u);
}

TEST_F(StationTest, EveryOwnMessageHasAnEntryAndANullOrMinimalPayloadIsHandledAndFreed) {
    Start();
    win32::MessageBoxScript boxes;
    LogCapture log;
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    // The registry belongs to the whole process, so the check at the end compares with this
    // starting count and not with zero. A payload that a handler failed to free would leave the
    // count higher.
    const size_t payloads = MessagePayloads::Process().Count();
    const UINT own[] = {WM_CONNECT_TO_OFFICIAL_NAME,
                        WM_CONNECT_TO_SERIAL_NUMBER,
                        WM_CONNECTION_DONE,
                        WM_CRITICAL_BATTERY_SHUTDOWN,
                        WM_NEAR_CRITICAL_BATTERY,
                        WM_SESSION_DONE,
                        WM_SIGNAL_STRENGTH,
                        WM_BRING_TO_FRONT,
                        WM_SHOW_MY_ROBOTS_DIALOG,
                        WM_STETHOSCOPE_AVAILABLE,
                        WM_SHOW_ELSMERE_WIZARD,
                        WM_ELSMERE_COMPLETE,
                        WM_SHOW_ERROR_MESSAGE,
                        WM_DIGEST_CREDENTIALS_SWITCHED,
                        WM_CEF_PROCESS_CRASH_PRE_DUMP,
                        WM_MAIN_THREAD_HANG_CHECK,
                        WM_SHOW_RECENT_SESSIONS,
                        WM_SHOW_PROXY_SERVER_DIALOG,
                        WM_TOGGLE_HANDSET_REQUEST,
                        WM_RELOAD_ALL_VURADICARE_APPS,
                        WM_CRASH_APP,
                        WM_PROCESS_CEF_MESSAGE,
                        WM_HEAD_MOVE,
                        WM_LASER_MODE,
                        WM_LASER_POSITION,
                        WM_LASER_REQUEST,
                        WM_SECONDARY_HEAD_MOVE,
                        WM_LOGIN_FLOW,
                        WM_DEFERRED_PAGE_ACTION,
                        WM_FIND_VIDEO_SOURCE_INDEX,
                        WM_SET_AUX_VIDEO_FLAG,
                        WM_SET_SPLIT_PAIRED_CAMERA_NAMES,
                        WM_SET_NIGHT_MODE_STATE,
                        WM_FROM_UPDATER_MSG,
                        WM_FROM_VIDEO_MESSAGE,
                        WM_ZOOM_RECTANGLE,
                        WM_INVOKE_PAGE_EVENT};
    // A message added to the list or taken out of it must change this number too, so the list
    // cannot shrink unnoticed.
    static_assert(std::size(own) == 37);
    for (const UINT message : own)
        EXPECT_TRUE(frame->HasMessageMapEntry(message)) << std::hex << "0x" << message;
    // This message's number is held in a variable, so it is checked apart from the list; further
    // down it is posted with values of its own.
    EXPECT_TRUE(frame->HasMessageMapEntry(g_sessionNotificationMessage));
    // An unmapped number must give false, which shows that the lookup does not simply agree to
    // everything.
    EXPECT_FALSE(frame->HasMessageMapEntry(0x81D));

    // Minimal payloads of the pointer-carrying ones: freed whether acted on or not. First, while
    // the page that listens is still the one loaded.
    MessagePayloads::Process().Post(g_mainFrameHwnd, WM_SHOW_ERROR_MESSAGE,
                                    std::make_unique<std::string>("Disk full"),
                                    std::unique_ptr<std::string>());
    // Posted before the event that carries a value. Messages to one window are handled in order,
    // so once /table/value has arrived this one has already had its turn, and its absence from the
    // list means something.
    MessagePayloads::Process().Post(g_mainFrameHwnd, WM_INVOKE_PAGE_EVENT,
                                    std::make_unique<std::string>("/table/no-value"),
                                    std::unique_ptr<Json::Value>());
    MessagePayloads::Process().Post(g_mainFrameHwnd, WM_INVOKE_PAGE_EVENT,
                                    std::make_unique<std::string>("/table/value"),
                                    std::make_unique<Json::Value>(42));
    // A page event handed over without a value raises nothing.
    std::vector<std::string> raised;
    ASSERT_TRUE(TestSurface::PumpUntil(
        [&] {
            // The predicate runs again on each poll and reads all events from the start; without
            // clearing, an event would be listed once per poll.
            raised.clear();
            for (const PageEvent& event : page.Events())
                if (event.path.rfind("/table/", 0) == 0)
                    raised.push_back(event.path + " " + event.json);
            return !raised.empty();
        },
        std::chrono::seconds(5)));
    EXPECT_EQ(raised, std::vector<std::string>{"/table/value 42"});
    // The sent ones keep their pointers with the sender; nothing to write without the tab.
    int index = -7;
    // The address of a local variable is fine here because SendMessageA returns only after the
    // handler has run. The -7 would show any write, even one of 0 or -1.
    SendMessageA(g_mainFrameHwnd, WM_FIND_VIDEO_SOURCE_INDEX, reinterpret_cast<WPARAM>("Camera"),
                 reinterpret_cast<LPARAM>(&index));
    SendMessageA(g_mainFrameHwnd, WM_SET_SPLIT_PAIRED_CAMERA_NAMES,
                 reinterpret_cast<WPARAM>("Primary"), 0);
    EXPECT_EQ(index, -7);

    // Null payloads. WM_CRASH_APP is left out: from a product process it ends this one.
    for (const UINT message : own)
        if (message != WM_CRASH_APP) PostMessageA(g_mainFrameHwnd, message, 0, 0);
    // 7 and 9 are only recognisable values: the pair must come out unchanged, and once, in the
    // list of session notifications below.
    PostMessageA(g_mainFrameHwnd, g_sessionNotificationMessage, 7, 9);
    win32::PumpPendingMessages();

    EXPECT_TRUE(IsWindow(g_mainFrameHwnd));
    EXPECT_EQ(MessagePayloads::Process().Count(), payloads);
    EXPECT_EQ(GallwentTestControl::SessionNotifications(),
              (std::vector<std::pair<WPARAM, LPARAM>>{{7, 9}}));
    EXPECT_TRUE(
        log.Contains("MainFrame: switched user's digest credentials, forcing new registration"));
    // Without a session's panel the tab messages find no tab and act on nothing.
    EXPECT_FALSE(log.Contains("(auxiliary-video tab) is not available in this build."));
    // The boxes come in the order of the messages: the posted "Disk full", then the
    // critical-battery notice, then the error message with null payloads, which falls back to the
    // general text. The first box had a null caption as well, hence its "Error".
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& call : boxes.Calls()) shown.emplace_back(call.caption, call.text);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"Error", "Disk full"}));
    EXPECT_EQ(boxes.Calls()[0].type, MB_ICONERROR | MB_TOPMOST);
    EXPECT_EQ(shown[1].first, "Warning");  // the critical-battery notice, text 102
    EXPECT_EQ(shown[1].second, theApp.GetUIManager().GetText(102));
    EXPECT_EQ(shown[2],
              (std::pair<std::string, std::string>{"Error", "An internal error has occurred."}));
}

TEST_F(StationTest, ASecondErrorBoxWhileOneShowsIsDroppedAndItsStringsFreed) {
    Start();
    const size_t payloads = MessagePayloads::Process().Count();
    std::vector<std::string> texts;
    // The policy stands in for the box, so the code inside it runs while the frame is still within
    // its first error box.
    win32::MessageBoxPolicy previous =
        win32::SetMessageBoxPolicy([&](const win32::MessageBoxCall& c) {
            texts.push_back(c.text);
            // The guard lets only the first box send another request. If the frame wrongly showed
            // the second, its text would be recorded, but no third would follow.
            if (texts.size() == 1) {  // while the first box is open, a second request arrives
                auto& registry = MessagePayloads::Process();
                const auto text = registry.Register(WM_SHOW_ERROR_MESSAGE,
                                                    std::make_unique<std::string>("second"));
                const auto caption = registry.Register(WM_SHOW_ERROR_MESSAGE,
                                                       std::make_unique<std::string>("Caption"));
                // Sent, so it is handled before the first box returns; a posted message would wait
                // in the queue and could arrive after the box had closed.
                SendMessageA(g_mainFrameHwnd, WM_SHOW_ERROR_MESSAGE, text, caption);
            }
            return IDOK;
        });
    MessagePayloads::Process().Post(g_mainFrameHwnd, WM_SHOW_ERROR_MESSAGE,
                                    std::make_unique<std::string>("first"),
                                    std::make_unique<std::string>("Caption"));
    win32::PumpPendingMessages();
    // The policy refers to this test's local variables, so the earlier one is put back before they
    // go out of scope.
    win32::SetMessageBoxPolicy(previous);
    EXPECT_EQ(texts, std::vector<std::string>{"first"});
    // Covers four strings: the two posted with the first request and the two registered for the
    // dropped one.
    EXPECT_EQ(MessagePayloads::Process().Count(), payloads);
}

TEST_F(StationTest, NearCriticalBatteryRaisesNotification65WithTheTextOfTheRobotsKind) {
    Start();
    PageEventRecorder page(browser->GetMainFrame());
    ASSERT_TRUE(page.Listening());
    struct Case {
        int robotType;
        int textId;
    };
    const Case cases[] = {{1, 93}, {5, 90}, {7, 91}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        g_robotConfig.setRobotType(cases[i].robotType);
        PostMessageA(g_mainFrameHwnd, WM_NEAR_CRITICAL_BATTERY, 0, 0);
        // The recorder keeps earlier events, so case i waits for i + 1 of them and reads index i:
        // the second case, robot type 5, waits for two events and reads Events()[1], expecting
        // text 90.
        ASSERT_TRUE(page.WaitFor(i + 1));
        const PageEvent event = page.Events()[i];
        EXPECT_EQ(event.path, "/notifications/priorityNotification");
        Json::Value value;
        ASSERT_TRUE(Json::Reader().parse(event.json, value)) << event.json;
        EXPECT_EQ(value["notificationId"].asInt(), 65);
        EXPECT_EQ(value["notificationText"].asString(),
                  theApp.GetUIManager().GetText(cases[i].textId))
            << cases[i].robotType;
    }
    // The robot configuration is global; the last type set here would otherwise carry over into
    // later tests.
    g_robotConfig.reset();
}

TEST_F(StationTest, AWheelZoomTickStopsItsTimerUntilTheNextWheelStep) {
    Start();
    GallwentTestControl::SetConnected(true);
    frame->SetInSession(true);
    theApp.GetFarrowby().SimulateZoomScrollAllowed(true);
    for (const LPARAM camera : {0, 1}) {
        const UINT_PTR timer = camera ? FRAME_TIMER_WHEEL_SECOND : FRAME_TIMER_WHEEL_MAIN;
        // The low word is the wheel's movement, 120 being one standard step, and the high word is
        // the camera. For camera 1 the LPARAM is therefore 0x00010078.
        SendMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 9, MAKELPARAM(120, camera));
        // Sending WM_TIMER runs the tick at once, without waiting for the timer's interval.
        SendMessageA(g_mainFrameHwnd, WM_TIMER, timer, 0);  // the timer's tick
        // KillTimer succeeds only for a timer that exists, so FALSE means the tick had already
        // stopped it.
        EXPECT_FALSE(KillTimer(g_mainFrameHwnd, timer)) << "timer " << timer << " still runs";
        // The next wheel step starts it again.
        SendMessageA(g_mainFrameHwnd, WM_FROM_VIDEO_MESSAGE, 9, MAKELPARAM(120, camera));
        // Success proves that the timer was running again, and also removes it before the next
        // camera's turn.
        EXPECT_TRUE(KillTimer(g_mainFrameHwnd, timer));
    }
    GallwentTestControl::SetConnected(false);
}

TEST_F(StationTest, TheCrashPreDumpClearsTheRobotCommandQueue) {
    Start();
    const std::shared_ptr<KZController> controller = theApp.m_kzController.Get();
    ASSERT_TRUE(controller && controller->Start());
    // The consumer stopped, so queued commands stay until something clears them.
    controller->GetCommandQueue()->Stop();
    for (int i = 0; i < 3; ++i)
        controller->GetCommandQueue()->Push(std::make_shared<KZControllerQueueCommand>(nullptr));
    // Confirms that the commands really stay queued, so the zero below can only come from the
    // pre-dump.
    ASSERT_EQ(controller->GetCommandQueue()->Size(), 3u);
    // Called directly instead of through the window message, so the queue can be checked as soon
    // as it returns.
    theApp.CefProcessCrashPreDump(ProcessStartup::kBrowserProcess);
    EXPECT_EQ(controller->GetCommandQueue()->Size(), 0u);
}
