// What the page's keys, context menu, drags and links for a new tab, the person's input, its
// renderer's memory and its recorded movies do in the real program on headless Chromium. The test drives the main page over a DevTools
// port of its own: trusted input as a person would give it, and script run in the page.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "Anvelle/PageLog.h"
#include "tests/apps/Wardmere/StationOnChromium.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/DevToolsPort.h"
#include "tests/support/FileDrag.h"
#include "tests/support/InputEvents.h"
#include "tests/support/SampleFleet.h"

namespace station_chromium {

namespace {

class PageEventsOnChromium : public StationOnChromium {
protected:
    void SetUp() override {
        StationOnChromium::SetUp();
        if (IsSkipped()) return;
        // The page stays where it starts: no sign-in moves it away.
        std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
            << "window.stationObserver = '" << observer.Origin() << "';\n";
        // The user guide goes to the desktop's opener, played here by a script.
        RecordTheDesktopOpenerAndOpenADevToolsPort();
    }

public:  // for the rows of the table below
    // The main page's target (the identity-provider header page loads the same document but
    // gets no answer from this function).
    bool FindMainPage() {
        return testing_support::WaitUntil(
            [&] {
                port = devtools_port::FindPort(root);
                if (!port) return false;
                for (const auto& target : devtools_port::Targets(port)) {
                    if (target["type"].asString() != "page" ||
                        target["url"].asString().rfind(AppOrigin(), 0) != 0)
                        continue;
                    page = target["id"].asString();
                    if (Eval("typeof QXH_getActiveMonitorWidth === 'function' && "
                             "QXH_getActiveMonitorWidth() != null")
                            .asBool())
                        return true;
                }
                return false;
            },
            60s, testing_support::Sleep, 200ms);
    }
    Json::Value Eval(const std::string& expression, bool awaitPromise = false) {
        Json::Value params;
        params["expression"] = expression;
        params["returnByValue"] = true;
        params["awaitPromise"] = awaitPromise;
        return devtools_port::Call(port, page, "Runtime.evaluate", params)["result"]["value"];
    }
    void Key(const char* type, int code, const char* key, int modifiers = 0) {
        devtools_port::Call(port, page, "Input.dispatchKeyEvent",
                            testing_support::KeyEvent(type, code, key, modifiers));
    }
    void Press(int code, const char* key, int modifiers = 0) {
        Key("rawKeyDown", code, key, modifiers);
        Key("keyUp", code, key, modifiers);
    }
    void Input(const std::string& method, Json::Value params) {
        devtools_port::Call(port, page, method, params);
    }
    // What kinds of event the page's own listeners saw (registered after the station's).
    std::string Seen() {
        return Eval("wmSeen.filter(function (s, i) { return wmSeen.indexOf(s) === i; }).join(' ')")
            .asString();
    }
    void StartWatching() {
        Eval(R"(window.wmSeen = [];
          ['keydown', 'contextmenu', 'dragenter', 'dragover', 'drop'].forEach(function (t) {
            window.addEventListener(t, function (e) { wmSeen.push(t + ':' + (e.keyCode || 0)); }, true);
          }); true)");
    }
    bool LogHas(const std::string& text, int count = 1) {
        return station_process::WaitForLog(root, text, count, 20s);
    }

    int port = 0;
    std::string page;
};

}  // namespace

TEST_F(PageEventsOnChromium, KeysMenusDragsAndTabsReachTheClientHandlerAndItsAnswersHold) {
    auto station = StartStation();
    ASSERT_TRUE(FindMainPage()) << Log();
    Input("Page.bringToFront", Json::objectValue);

    const fs::path dropped = root / "dropped.txt";
    std::ofstream(dropped) << "a file from the desktop";
    // The station's handler answers as the engine's table test expects of every client
    // (BrowserCallbacksTest): here its answers are the real program's, and what the page saw
    // and the station logged shows them held.
    StartWatching();
    Press(121, "F10");
    Press(18, "Alt", 1);
    Press(120, "F9");
    EXPECT_TRUE(LogHas("A key (121) was swallowed by the client of browser")) << Log();
    EXPECT_EQ(Seen(), "keydown:120");

    StartWatching();
    for (const Json::Value& mouse : testing_support::MouseClick(3, 3, "right")) {
        Input("Input.dispatchMouseEvent", mouse);
    }
    EXPECT_TRUE(LogHas("context menu of browser")) << Log();
    EXPECT_EQ(Seen(), "contextmenu:0");

    StartWatching();
    for (const Json::Value& drag : testing_support::FileDragEvents(dropped))
        Input("Input.dispatchDragEvent", drag);
    EXPECT_TRUE(LogHas("A drag into browser")) << Log();
    EXPECT_EQ(Seen(), "");

    // The menu the station shows offers what the handler left: never Back or Forward.
    const std::string commands =
        Eval(
            "(document.querySelector('wardmere-menu') || {getAttribute: String})"
            ".getAttribute('commands')")
            .asString();
    EXPECT_EQ(commands, "102 131");
    // The dropped file did not replace the page.
    EXPECT_EQ(Eval("location.origin").asString(), AppOrigin());

    // A link Ctrl-clicked for a new tab: the station's handler cancels it, so no page opens
    // and the station's page stays.
    auto pages = [&] {
        int count = 0;
        for (const auto& target : devtools_port::Targets(port))
            count += target["type"].asString() == "page";
        return count;
    };
    const int pagesBefore = pages();
    Eval(R"(document.body.insertAdjacentHTML('beforeend', "<a id=wmTab href='" +
           location.origin + "/elsewhere.html' style='position:fixed;left:0;top:200px;" +
           "width:100px;height:50px;display:block;z-index:2147483647'>tab</a>"); true)");
    for (const Json::Value& mouse : testing_support::MouseClick(20, 220, "left", 2 /* Ctrl */)) {
        Input("Input.dispatchMouseEvent", mouse);
    }
    EXPECT_TRUE(LogHas("A link to open in a new tab or window was cancelled by the client"))
        << Log();
    EXPECT_EQ(pages(), pagesBefore);
    EXPECT_EQ(Eval("location.pathname").asString().find("elsewhere"), std::string::npos);

    // F1 opens the user guide, once for one press.
    Key("rawKeyDown", 112, "F1");
    // The opener's line, not just its file: the shell makes the file before it writes to it.
    const bool opened = testing_support::WaitUntil(
        [&] {
            return testing_support::ReadFile(root / "opened.txt").find('\n') != std::string::npos;
        },
        20s, testing_support::Sleep, 20ms);
    Key("keyUp", 112, "F1");
    EXPECT_TRUE(opened) << Log();
    const std::string guide = testing_support::ReadFile(root / "opened.txt");
    EXPECT_EQ(station_process::CountOf(guide, "\n"), 1) << guide;
    CloseWithAshcombe(*station);
}

// The document script and its binding are out of the pages' reach. Neither the station's page
// nor a frame of another site sees the binding. 100,000 events their scripts make (F1, F5 and
// F10, menus, drags, pointer input) change no key state, are no activity and grow the log by
// little; a person's input still counts, and a person's F1 in the frame of another site is not
// the station's while one in the station's page still opens the guide.
TEST_F(PageEventsOnChromium, PagesCannotReachTheDocumentBindingAndTheirEventsCountForNothing) {
    auto station = StartStation();
    ASSERT_TRUE(FindMainPage()) << Log();
    Input("Page.bringToFront", Json::objectValue);
    EXPECT_EQ(Eval("typeof __wardmereDocument + ' ' + typeof window.__wardmereDocument").asString(),
              "undefined undefined");
    const auto frame = observer.WaitFor(
        [](const FrontEndReport& r) { return r.kind == "binding" && r.instance == "other"; });
    ASSERT_TRUE(frame) << observer.Text();
    EXPECT_EQ(frame->value.asString(), "undefined");

    const fs::path logFile = root / "logs" / "Wardmere.log";
    const auto logBefore = fs::file_size(logFile);
    // Then a page function's answer: a report any of the events could have made would have
    // reached the station before the call (one session's binding calls come in order).
    const Json::Value answered = Eval(R"((function () {
      for (var i = 0; i < 20000; i++) {
        var code = [112, 116, 121][i % 3];
        window.dispatchEvent(new KeyboardEvent('keydown', {keyCode: code, bubbles: true}));
        window.dispatchEvent(new KeyboardEvent('keyup', {keyCode: code, bubbles: true}));
        document.body.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true}));
        document.body.dispatchEvent(new PointerEvent('pointermove', {bubbles: true}));
        document.body.dispatchEvent(new DragEvent('dragenter', {bubbles: true,
                                                                 dataTransfer: new DataTransfer()}));
      }
      return QXH_getActiveMonitorWidth() != null;
    })())");
    ASSERT_TRUE(answered.asBool()) << Log();
    const std::string quiet = Log();
    for (const char* line : {"was swallowed", "context menu of browser", "A drag into browser",
                             "The person's first input"})
        EXPECT_EQ(station_process::CountOf(quiet, line), 0) << line;
    EXPECT_LT(fs::file_size(logFile) - logBefore, 16u * 1024) << quiet;
    EXPECT_FALSE(fs::exists(root / "opened.txt"));

    // A person's input (a pointer that moves): the station's idle time starts again.
    for (int step = 0; step < 2; ++step) {
        Json::Value move;
        move["type"] = "mouseMoved";
        move["x"] = 7 + step * 20;
        move["y"] = 9 + step * 20;
        Input("Input.dispatchMouseEvent", move);
    }
    EXPECT_TRUE(LogHas("The person's first input since the station started.")) << Log();

    // A person's F1 in the frame of another site reaches the station and is refused there.
    Eval("var f = document.getElementById('other'); f.style.display = 'block'; f.focus(); true");
    Key("rawKeyDown", 112, "F1");
    EXPECT_TRUE(LogHas("is not the station's")) << Log();
    Key("keyUp", 112, "F1");
    // Back in the station's page, as a person goes back: a click into it.
    Eval("document.getElementById('other').style.display = 'none'; true");
    for (const Json::Value& click : testing_support::MouseClick(7, 9)) {
        Input("Input.dispatchMouseEvent", click);
    }
    Key("rawKeyDown", 112, "F1");  // held until the station's keyboard poll has seen it
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] {
            return testing_support::ReadFile(root / "opened.txt").find('\n') != std::string::npos;
        },
        20s, testing_support::Sleep, 20ms))
        << Log();
    Key("keyUp", 112, "F1");
    EXPECT_EQ(station_process::CountOf(testing_support::ReadFile(root / "opened.txt"), "\n"), 1);
    CloseWithAshcombe(*station);
}

namespace {

// A site of another origin that the station's page frames: its page floods the station for the
// given time with 4,000-character console lines, an uncaught script error now and then and
// 200,000 Ctrl-clicks of a link that its script makes, and between the lines with frames that
// fail to load (at a closed port) and requests to the station's host that it refuses; then it
// reports how many console lines it wrote.
class FloodingSite {
public:
    FloodingSite(int seconds, const std::string& stationOrigin) {
        const std::string failing =
            "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) +
            "/wm-flood-frame?token=wm-flood-secret";
        m_server.Get("/flood.html", [=](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                R"(<!DOCTYPE html><body><a id=l href="/tab?token=wm-flood-secret">tab</a>
<script>
var line = 'wm-flood-secret ' + new Array(4000 - 15).join('x'), lines = 0, frames = 0;
var link = document.getElementById('l');
for (var i = 0; i < 200000; i++)
  link.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, ctrlKey: true}));
var end = Date.now() + )" +
                    std::to_string(seconds) +
                    R"( * 1000;
(function burst() {
  var stop = Math.min(end, Date.now() + 100);
  while (Date.now() < stop) { console.log(line); lines++; }
  setTimeout(function () { throw new Error('wm-flood-secret thrown'); });
  for (var i = 0; i < 10; i++) {
    var f = document.createElement('iframe');
    f.src = ')" + failing +
                    R"(&n=' + (frames++);
    document.body.appendChild(f);
    if (document.body.children.length > 60) document.body.removeChild(document.body.children[2]);
    fetch(')" + stationOrigin +
                    R"(/wm-flood-request', {mode: 'no-cors'}).catch(function () {});
  }
  if (Date.now() < end) return setTimeout(burst);
  fetch('/done?lines=' + lines + '&frames=' + frames);
})();
</script>)",
                "text/html");
        });
        m_server.Get("/done", [this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_lines = std::stol(req.get_param_value("lines"));
            m_frames = std::stol(req.get_param_value("frames"));
            m_done.notify_all();
        });
        m_server.Get("/tab", [this](const httplib::Request&, httplib::Response&) { ++m_tabs; });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~FloodingSite() {
        m_server.stop();
        m_thread.join();
    }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // The console lines the page wrote, once it is done (bounded wait); -1 if it never was.
    long WaitUntilDone(std::chrono::seconds bound) {
        std::unique_lock lock(m_mutex);
        m_done.wait_for(lock, bound, [&] { return m_lines >= 0; });
        return m_lines;
    }
    int Tabs() const { return m_tabs; }
    long Frames() {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_done;
    long m_lines = -1, m_frames = 0;
    std::atomic<int> m_tabs{0};
};

// The bytes of the program's log files together, and whether any has turned.
std::uintmax_t LogBytes(const fs::path& root) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(root / "logs"))
        if (entry.path().filename().string().rfind("Wardmere.log", 0) == 0)
            bytes += entry.file_size();
    return bytes;
}

}  // namespace

// A framed page of another origin floods the station for WARDMERE_LOG_FLOOD_SECONDS (5 s by
// default): its console text and script errors are only counted, its script's clicks never
// reported, and what its failing frames and refused requests make the station say is bounded,
// so the log grows by little and still begins with the run's start and its sign-in, word for
// word, and its page stays where it is. The station's own page is still heard (its console
// lines, bounded), and
// nothing a page gives (control characters, bidirectional overrides, a password in an address,
// a javascript: address's code) reaches the log raw.
TEST_F(PageEventsOnChromium, APagesFloodLeavesTheRunsStartAndSignInInABoundedLog) {
    const char* given = std::getenv("WARDMERE_LOG_FLOOD_SECONDS");
    const int seconds = given ? std::atoi(given) : 5;
    FloodingSite site(seconds, AppOrigin());
    // The sample environment's sign-in: its registrar and robots, the page signing in itself.
    sample_fleet::Registrar registrar(root / "sip.sock", sample_fleet::SampleRobots());
    ASSERT_TRUE(registrar.Listening());
    environment.emplace_back("WARDMERE_SIP_REGISTRAR", registrar.Socket().string());
    std::ofstream(root / "programs" / "WebAssets" / "app" / "observer.js")
        << "window.stationObserver = '" << observer.Origin()
        << "';\nwindow.stationAutoSignIn = true;\n";
    auto station = StartStation();
    ASSERT_TRUE(observer.WaitFor([](const FrontEndReport& r) { return r.kind == "signedIn"; }))
        << observer.Text() << Log();
    ASSERT_TRUE(FindMainPage()) << Log();
    const std::string beforeFlood = Log();
    const auto bytesBefore = LogBytes(root);
    for (const char* line : {"Engine starting (Chromium", "Main browser's first page loaded",
                             "Posting LOGIN_FLOW_FMS2_AUTH_COMPLETED"})
        ASSERT_NE(beforeFlood.find(line), std::string::npos) << line << "\n" << beforeFlood;

    const auto started = std::chrono::steady_clock::now();
    Eval("var f = document.createElement('iframe'); f.src = '" + site.Origin() +
         "/flood.html'; document.body.appendChild(f); true");
    const long lines = site.WaitUntilDone(std::chrono::seconds(seconds) + 180s);
    ASSERT_GE(lines, 0) << "the framed page never finished\n" << Log();
    // The station's own page after the flood (one pipe: its lines come after the flood's): its
    // console lines, a hundred at once, reach the log bounded and escaped.
    Eval(R"(for (var i = 0; i < 100; i++)
              console.log('wm-own-console ' + i + ' \x1b[31m \u009b31m \u202egnp.exe');
            true)");
    EXPECT_TRUE(LogHas("wm-own-console 0 \\x1b[31m \\u009b31m \\u202egnp.exe")) << Log();
    const auto flooded = std::chrono::steady_clock::now() - started;
    const std::string log = Log();
    const auto grown = LogBytes(root) - bytesBefore;
    std::printf(
        "[ figures  ] %d s of flood: the page wrote %ld console lines of 4,000 characters, made "
        "200,000 clicks and %ld failing frames (and as many refused requests); the log grew by "
        "%ju bytes in %lld s\n",
        seconds, lines, site.Frames(), grown,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(flooded).count()));
    EXPECT_FALSE(fs::exists(root / "logs" / "Wardmere.log.1")) << "the log turned";
    EXPECT_EQ(log.rfind(beforeFlood, 0), 0u) << "the run's first lines left the log";
    EXPECT_LT(grown, Anvelle::PageLogLimiter::Bounds{}.budgetBytes + 64u * 1024) << log;
    EXPECT_EQ(station_process::CountOf(log, "wm-flood-secret"), 0);
    EXPECT_GE(station_process::CountOf(
                  log, "Console text of a document of " + site.Origin() + " is not logged."),
              1);
    EXPECT_GE(station_process::CountOf(log, "A script error of a document of " + site.Origin()), 1);
    EXPECT_EQ(station_process::CountOf(log, "A link to open in a new tab or window"), 0);
    EXPECT_GE(station_process::CountOf(
                  log, "Refused REST request GET " + AppOrigin() + "/wm-flood-request"),
              1);
    EXPECT_GE(station_process::CountOf(log, "/wm-flood-frame failed to load"), 1);
    // A framed page's failing frames never take the station's page back through its history.
    EXPECT_EQ(station_process::CountOf(log, "Navigating back to the last URL"), 0);
    EXPECT_EQ(site.Tabs(), 0);
    EXPECT_LE(station_process::CountOf(log, "wm-own-console "), 20);

    // Addresses the station's page opens as popups, as a person's click would: neither the
    // user part's password nor a javascript: address's code is logged.
    for (const std::string& url : {site.Origin().insert(7, "nurse:s3cret@") + "/page?wm-secret",
                                   std::string("javascript:'wm-js-secret'")}) {
        Json::Value params;
        params["expression"] = "window.open(" + Json::valueToQuotedString(url.c_str()) + "); true";
        params["userGesture"] = true;
        devtools_port::Call(port, page, "Runtime.evaluate", params);
    }
    EXPECT_TRUE(LogHas("Popup kept as browser", 2)) << Log();
    const std::string popups = Log();
    EXPECT_NE(popups.find(": " + site.Origin() + "/page\n"), std::string::npos) << popups;
    EXPECT_NE(popups.find(": javascript:\n"), std::string::npos) << popups;
    for (const char* raw :
         {"s3cret", "wm-secret", "wm-js-secret", "\x1b", "\xC2\x9B", "\xE2\x80\xAE"})
        EXPECT_EQ(popups.find(raw), std::string::npos) << raw;
    CloseWithAshcombe(*station);
}

// A drag that starts in the page (here the page's own text, dragged as a person would, with
// the drag held for the test by Chromium) reaches the page's own listeners and is dropped
// there; a file dragged in from outside afterwards is still refused.
TEST_F(PageEventsOnChromium, ADragFromThePageGoesThroughAndOneFromOutsideStaysRefused) {
    auto station = StartStation();
    ASSERT_TRUE(FindMainPage()) << Log();
    Input("Page.bringToFront", Json::objectValue);
    Eval(R"(document.body.insertAdjacentHTML('beforeend', "<div id=wmDrag draggable=true " +
           "style='position:fixed;left:0;top:300px;width:120px;height:40px;" +
           "z-index:2147483647;background:#ccc'>drag me</div>");
         window.wmDropped = '';
         window.addEventListener('dragover', function (e) { e.preventDefault(); });
         window.addEventListener('drop', function (e) {
           e.preventDefault();
           wmDropped = e.dataTransfer.getData('text/plain') || 'nothing';
         });
         document.getElementById('wmDrag').addEventListener('dragstart', function (e) {
           e.dataTransfer.setData('text/plain', 'from the page');
         }); true)");
    StartWatching();
    devtools_port::Session session(port, page);
    Json::Value intercept;
    intercept["enabled"] = true;
    ASSERT_FALSE(session.Call("Input.setInterceptDrags", intercept).isNull());
    const auto mouse = [&](const char* type, int x, int y) {
        Json::Value event;
        event["type"] = type;
        event["x"] = x;
        event["y"] = y;
        event["button"] = "left";
        event["buttons"] = std::string(type) == "mouseReleased" ? 0 : 1;
        event["clickCount"] = 1;
        session.Call("Input.dispatchMouseEvent", event);
    };
    mouse("mousePressed", 20, 320);
    for (int step = 1; step <= 5; ++step) mouse("mouseMoved", 20 + step * 10, 320 + step * 10);
    for (const char* type : {"dragEnter", "dragOver", "drop"}) {
        Json::Value drag;
        drag["type"] = type;
        drag["x"] = 80;
        drag["y"] = 380;
        drag["data"]["items"][0]["mimeType"] = "text/plain";
        drag["data"]["items"][0]["data"] = "from the page";
        drag["data"]["dragOperationsMask"] = 1;
        session.Call("Input.dispatchDragEvent", drag);
    }
    mouse("mouseReleased", 80, 380);
    EXPECT_EQ(Eval("wmDropped").asString(), "from the page") << Seen() << "\n" << Log();
    EXPECT_EQ(station_process::CountOf(Log(), "A drag into browser"), 0);

    StartWatching();
    const fs::path dropped = root / "dropped.txt";
    std::ofstream(dropped) << "a file from the desktop";
    for (const Json::Value& drag : testing_support::FileDragEvents(dropped))
        Input("Input.dispatchDragEvent", drag);
    EXPECT_TRUE(LogHas("A drag into browser")) << Log();
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(Eval("location.origin").asString(), AppOrigin());
    CloseWithAshcombe(*station);
}

// The renderer-memory functions read the renderer that runs the page: 300 MB more in the page
// is too high, while nothing in the station's own process has changed. The page waits for that
// answer, so it may come one call late: the page asks again, as it would on its own timer.
TEST_F(PageEventsOnChromium, RendererMemoryIsTheCallingDocumentsRenderers) {
    auto station = StartStation();
    ASSERT_TRUE(FindMainPage()) << Log();
    Eval("QXH_measureBaseRendererMemoryUsage(); true");
    ASSERT_TRUE(LogHas("Base renderer memory usage measured at")) << Log();
    EXPECT_FALSE(Eval("QXH_isRendererMemoryUsageTooHigh()").asBool()) << Log();
    Eval("window.wmHeld = new Uint8Array(300 * 1000 * 1000).fill(7); true");
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return Eval("QXH_isRendererMemoryUsageTooHigh()").asBool(); }, 20s,
        testing_support::Sleep, 100ms))
        << Log();
    CloseWithAshcombe(*station);
}

// A recording the page makes with its media recorder, posted chunk by chunk as the recorder's
// Blobs, is the movie file, whole and in order.
TEST_F(PageEventsOnChromium, RecordedBlobsMakeTheMovieFileInOrder) {
    auto station = StartStation();
    ASSERT_TRUE(FindMainPage()) << Log();
    const Json::Value recorded = Eval(R"((async function () {
      // Noise at a high rate: chunks of hundreds of kilobytes, as a real recording's are.
      var canvas = document.createElement('canvas');
      canvas.width = 320; canvas.height = 240;
      document.body.appendChild(canvas);
      var g = canvas.getContext('2d'), noise = g.createImageData(320, 240);
      function paint() {
        var d = new Uint32Array(noise.data.buffer);
        for (var i = 0; i < d.length; i++) d[i] = (Math.random() * 0xffffffff) | 0xff000000;
        g.putImageData(noise, 0, 0);
      }
      paint();
      var painter = setInterval(paint, 40);
      var recorder = new MediaRecorder(canvas.captureStream(30),
                                       {mimeType: 'video/webm', videoBitsPerSecond: 16000000});
      var chunks = [], posts = [], n = 0;
      recorder.ondataavailable = function (e) {
        if (!e.data.size) return;
        chunks.push(e.data);
        posts.push(fetch('https://movie/write?id=7&offset=' + (n++), {method: 'POST', body: e.data}));
      };
      var stopped = new Promise(function (done) { recorder.onstop = done; });
      recorder.start(700);
      await new Promise(function (done) { setTimeout(done, 2000); });
      recorder.stop();
      await stopped;
      clearInterval(painter);
      var answers = await Promise.all(posts);
      var close = await fetch('https://movie/write?id=7&offset=0', {method: 'POST'});
      var bytes = new Uint8Array(await new Blob(chunks).arrayBuffer()), text = '';
      for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
      return {chunks: chunks.length, largest: Math.max.apply(null, chunks.map(function (c) { return c.size; })), ok: answers.every(function (a) { return a.ok; }) && close.ok,
              bytes: btoa(text)};
    })().catch(function (e) { return {error: String(e)}; }))",
                                      true);
    ASSERT_TRUE(recorded.isObject() && recorded.isMember("chunks"))
        << recorded.get("error", "no answer from the page").asString() << "\n"
        << Log();
    EXPECT_GE(recorded["chunks"].asInt(), 2);
    EXPECT_GT(recorded["largest"].asInt(), 100000);  // bodies of a real recording's size
    EXPECT_TRUE(recorded["ok"].asBool()) << Log();
    const std::string bytes = devtools_port::DecodeBase64(recorded["bytes"].asString());
    ASSERT_FALSE(bytes.empty());
    std::vector<fs::path> movies;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.file_size() == bytes.size() &&
            testing_support::ReadFile(entry.path()) == bytes)
            movies.push_back(entry.path());
    EXPECT_EQ(movies.size(), 1u) << "no movie file holds the recording whole and in order\n"
                                 << Log();
    CloseWithAshcombe(*station);
}

}  // namespace station_chromium
