#pragma once
// A healthcare application of another origin that the sample front end shows in its frame:
// "Lab", whose pages guard their unsaved changes with a beforeunload handler as such
// applications do, and "Notes", the front end's other application (unguarded). Served on
// 127.0.0.2, a site of its own; its pages report to the front end's observer (kind "lab").
// With the person's click in its frame (a trusted click, as Chromium gets it from the desktop),
// a Lab page has been used, so Chromium lets its guard ask before it goes.

#include <httplib.h>
#include <json/json.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/apps/Wardmere/SessionOnChromium.h"
#include "tests/support/DevToolsPort.h"
#include "tests/support/InputEvents.h"

namespace station_chromium {

class LabApplication {
public:
    explicit LabApplication(std::string observer) : m_observer(std::move(observer)) {
        m_server.Get("/lab", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            res.set_content(Page("/lab", true, m_then), "text/html");
        });
        m_server.Get("/lab/next", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("/lab/next", false, ""), "text/html");
        });
        m_server.Get("/notes", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(Page("/notes", false, ""), "text/html");
        });
        m_server.Get("/elsewhere", [this](const httplib::Request&, httplib::Response& res) {
            ++m_elsewhere;
            res.set_content("<!doctype html>elsewhere", "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.2");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~LabApplication() {
        m_server.stop();
        m_thread.join();
    }
    std::string Origin() const { return "http://127.0.0.2:" + std::to_string(m_port); }
    // Another site than the station's: the page of it that a Lab page may send the station's
    // page to, and how often it was asked for.
    std::string Elsewhere() const { return Origin() + "/elsewhere"; }
    int ElsewhereReached() const { return m_elsewhere; }

    // What a Lab page served from now on does when the person clicks in it: "self" goes to
    // its next page, an address is set as top.location, "" nothing.
    void ThenOnClick(const std::string& then) {
        std::lock_guard lock(m_mutex);
        m_then = then;
    }
    // The user's settings that make the registrar provision Lab and Notes.
    Json::Value UserSettings() const {
        Json::Value settings;
        settings["displayName"] = "Dr Bob";
        for (const auto& [name, path] : {std::pair{"Lab", "/lab"}, std::pair{"Notes", "/notes"}}) {
            Json::Value application;
            application["name"] = name;
            application["url"] = Origin() + path;
            settings["vuradicareApplications"].append(application);
        }
        return settings;
    }

private:
    std::string Page(const std::string& path, bool guarded, const std::string& then) const {
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        const auto literal = [&](const std::string& text) {
            return Json::writeString(writer, Json::Value(text));
        };
        return "<!doctype html><title>Lab</title><style>html,body{height:100%;margin:0}</style>"
               "<body>" +
               path + "<script>\nvar observer = " + literal(m_observer) +
               ", then = " + literal(then) + ";\n" + R"(
function report(value) {
  fetch(observer + '/report/lab', {method: 'POST', mode: 'no-cors', keepalive: true,
    body: JSON.stringify({instance: 'lab', origin: location.origin, value: value})});
}
// Once drawn: the frame takes a click from then on.
requestAnimationFrame(function () { requestAnimationFrame(function () {
  report({event: 'loaded', path: location.pathname});
}); });
)" +
               (guarded ? R"(
addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = ''; });
// What the click leads to comes just after it: the click itself is over before a question
// holds the page.
document.addEventListener('click', function (e) {
  report({event: 'clicked', trusted: e.isTrusted, then: then});
  setTimeout(function () {
    if (then === 'self') location.href = '/lab/next';
    else if (then) top.location = then;
  }, 0);
});
)"
                        : "") +
               "</script>";
    }

    const std::string m_observer;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_then;
    std::atomic<int> m_elsewhere{0};
};

// The DevTools target of the page whose address starts with the prefix; empty when none.
inline std::string PageTarget(int port, const std::string& prefix) {
    for (const auto& target : devtools_port::Targets(port))
        if (target["type"].asString() == "page" && target["url"].asString().rfind(prefix, 0) == 0)
            return target["id"].asString();
    return {};
}

// A person's click in the page's frame of the given element id, brought into view first; false
// when the page or the frame is not there.
inline bool ClickInFrame(int port, const std::string& page, const std::string& frameId) {
    Json::Value params;
    params["expression"] = "(function () { var f = document.getElementById('" + frameId +
                           "'); if (!f || f.hidden) return ''; f.scrollIntoView();"
                           " var r = f.getBoundingClientRect();"
                           " return JSON.stringify([r.left + 30, r.top + 30]); })()";
    params["returnByValue"] = true;
    const auto at = devtools_port::ParseJson(
        devtools_port::Call(port, page, "Runtime.evaluate", params)["result"]["value"].asString());
    if (!at || !at->isArray() || at->size() != 2) return false;
    for (const Json::Value& event : testing_support::MouseClick((*at)[0].asInt(), (*at)[1].asInt()))
        if (devtools_port::Call(port, page, "Input.dispatchMouseEvent", event).isNull())
            return false;
    return true;
}

// A fixture of the station on Chromium (SessionOnChromium or one made from it) whose front end
// is provisioned Lab and Notes, and opens Lab in its frame once signed in.
template <class Station>
class WithLab : public Station {
protected:
    void SetUp() override {
        Station::SetUp();
        if (this->IsSkipped()) return;
        lab = std::make_unique<LabApplication>(this->observer.Origin());
        this->registrar->SetUserSettings(lab->UserSettings());
    }
    void TearDown() override {
        Station::TearDown();
        lab.reset();
    }
    // The front end's settings for the station's run (observer.js): signs in and opens Lab by
    // itself, and with a robot, waits to connect it until the test releases "connect".
    void WriteFrontEndSettings(const std::string& robot) {
        std::ofstream(this->root / "programs" / "WebAssets" / "app" / "observer.js")
            << "window.stationObserver = '" << this->observer.Origin()
            << "';\nwindow.stationAutoSignIn = true;\nwindow.stationAutoSession = '" << robot
            << "';\nwindow.stationAutoApplication = 'Lab';\n";
    }

    // The Lab page the front end shows (now or, clicking its button, anew) has loaded; the
    // person clicks in it.
    ::testing::AssertionResult ShowLabAndClickInIt(const std::string& page, bool again) {
        const auto since = std::chrono::steady_clock::now();
        if (again && !this->RunInPage(page, ClickButton("Lab")))
            return ::testing::AssertionFailure() << "the page has no button for Lab";
        if (!LabShows(again ? since : std::chrono::steady_clock::time_point(), "/lab"))
            return ::testing::AssertionFailure() << "Lab did not load";
        // A frame just drawn may still pass the click to its page: the person clicks again.
        const int port = devtools_port::FindPort(this->root);
        const auto clicked = std::chrono::steady_clock::now();
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!ClickInFrame(port, PageTarget(port, page), "application"))
                return ::testing::AssertionFailure() << "no frame to click in";
            if (this->observer.WaitFor(
                    [&](const front_end::FrontEndReport& r) {
                        return r.kind == "lab" && r.at > clicked && r.value["event"] == "clicked" &&
                               r.value["trusted"].asBool();
                    },
                    std::chrono::seconds(2)))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the clicks did not reach Lab";
    }
    // Whether a Lab or Notes page of the path loaded after `since` (bounded wait).
    bool LabShows(std::chrono::steady_clock::time_point since, const std::string& path,
                  std::chrono::seconds bound = std::chrono::seconds(60)) {
        return this->observer
            .WaitFor(
                [&](const front_end::FrontEndReport& r) {
                    return r.kind == "lab" && r.at > since && r.value["event"] == "loaded" &&
                           r.value["path"] == path;
                },
                bound)
            .has_value();
    }
    // A script that clicks the page's button of that text; true when there was one.
    static std::string ClickButton(const std::string& text) {
        return "(function () { var b = Array.prototype.filter.call("
               "document.querySelectorAll('button'), function (b) { return b.textContent === '" +
               text + "'; })[0]; if (b) b.click(); return !!b; })()";
    }

    std::unique_ptr<LabApplication> lab;
};

}  // namespace station_chromium
