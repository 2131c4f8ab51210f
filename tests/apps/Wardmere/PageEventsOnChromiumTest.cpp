// What the page's keys, context menu, drags and links for a new tab, its renderer's memory and
// its recorded movies do in the real program on headless Chromium. The test drives the main page over a DevTools
// port of its own: trusted input as a person would give it, and script run in the page.

#include <cstdlib>

#include "tests/apps/Wardmere/StationOnChromium.h"
#include "tests/support/DevToolsPort.h"
#include "tests/support/FileDrag.h"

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
        Json::Value params;
        params["type"] = type;
        params["windowsVirtualKeyCode"] = code;
        params["key"] = key;
        params["code"] = key;
        params["modifiers"] = modifiers;
        devtools_port::Call(port, page, "Input.dispatchKeyEvent", params);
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
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        Json::Value mouse;
        mouse["type"] = type;
        mouse["x"] = 3;
        mouse["y"] = 3;
        mouse["button"] = "right";
        mouse["clickCount"] = 1;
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
    for (const char* type : {"mousePressed", "mouseReleased"}) {
        Json::Value mouse;
        mouse["type"] = type;
        mouse["x"] = 20;
        mouse["y"] = 220;
        mouse["button"] = "left";
        mouse["clickCount"] = 1;
        mouse["modifiers"] = 2;  // Ctrl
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
