/*
 * Decides how requests and loads inside application frames are treated, and supplies the scripts
 * run in them. The policy functions keep no state: they read the network environment afresh at
 * each call and look its tables up by lower-cased environment name. FrameLoadTracker does keep
 * state, pairing URLs handed to another application with URLs whose response refused framing. Both
 * notes must be in place before TakeCompletedLoad, which consumes them. A process-wide registry
 * lets one static call reach the trackers of all browsers.
 */
#include "apps/Wardmere/WebHost/BrowserLoadPolicy.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include "Anvelle/NetworkEnvironment.h"
#include "Cindral/HttpUtilURLParser.h"
#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/WebHost/VixaVuradicareApplicationMgr.h"
#include "os/LoggableUrl.h"
#include "os/Text.h"

namespace BrowserLoadPolicy {

// The constants are the DOM's numbers for the side buttons. They are declared at the top level of
// the script, so it can run only once per document: a second run would fail on redeclaring them.
const char* const kMouseNavigationBlockerScript =
    "const BACK_MOUSE_BUTTON = 3;\n"
    "\tconst FORWARD_MOUSE_BUTTON = 4;\n"
    "\tconst handler = (event) => {\n"
    "\t\tif (event.button === BACK_MOUSE_BUTTON || event.button === FORWARD_MOUSE_BUTTON) {\n"
    "\t\t\tevent.preventDefault();\n"
    "\t\t}\n"
    "\t};\n"
    "\tdocument.addEventListener('mousedown', handler);\n"
    "\tdocument.addEventListener('mouseup', handler);\n";

// The replaced getDisplayMedia posts a request with a random msgId to the parent page and waits up
// to 60 seconds. Only a message from the parent with the same msgId is accepted; its streamId then
// goes to getUserMedia as a desktop source. Cancel, timeout and unknown replies reject with
// NotAllowedError, so the application sees an ordinary refusal. The registry holds the tracks
// being shared: stopping one, or asking for a new share, removes it and tells the parent. That
// walk uses a copy because notifyStopped shortens the registry.
const char* const kScreenShareBridgeScript = R"JS((function () {
  if (!navigator.mediaDevices) return;
  const registry = [];
  function notifyStopped(entry) {
    const i = registry.indexOf(entry);
    if (i < 0) return;
    registry.splice(i, 1);
    window.parent.postMessage({type: "QXH_SCREEN_SHARE_STOPPED", isScreen: entry.isScreen, id: entry.id}, "*");
  }
  const originalStop = MediaStreamTrack.prototype.stop;
  MediaStreamTrack.prototype.stop = function () {
    const entry = registry.find((e) => e.track === this);
    if (entry) notifyStopped(entry);
    return originalStop.apply(this, arguments);
  };
  navigator.mediaDevices.getDisplayMedia = function (constraints) {
    return new Promise((resolve, reject) => {
      registry.slice().forEach(notifyStopped);
      const msgId = "QXH_SCR_" + Math.random().toString(36).substring(2);
      let timer = null;
      const listener = (event) => {
        if (!event.data || event.data.msgId !== msgId || event.source !== window.parent) return;
        clearTimeout(timer);
        window.removeEventListener("message", listener);
        const data = event.data;
        if (data.type === "QXH_SCREEN_SOURCE") {
          navigator.mediaDevices.getUserMedia({audio: false, video: {mandatory: {
            chromeMediaSource: "desktop", chromeMediaSourceId: data.streamId,
            maxWidth: screen.width, maxHeight: screen.height}}})
            .then((stream) => {
              stream.getTracks().forEach((track) => registry.push({track: track, isScreen: data.isScreen, id: data.id}));
              resolve(stream);
            }, reject);
        } else if (data.type === "QXH_SCREEN_CANCELLED") {
          reject(new DOMException("Permission denied", "NotAllowedError"));
        } else {
          console.warn("[QXH] Unexpected screen picker response type:", data.type);
          reject(new DOMException("Permission denied", "NotAllowedError"));
        }
      };
      window.addEventListener("message", listener);
      timer = setTimeout(() => {
        window.removeEventListener("message", listener);
        reject(new DOMException("Timed out waiting for screen picker response", "NotAllowedError"));
      }, 60000);
      window.parent.postMessage({type: "QXH_REQUEST_SCREEN_PICKER", msgId: msgId}, "*");
    });
  };
})();)JS";

// The URL must belong to an application the manager knows and its domain must equal the
// environment's entry in the imaging table. An environment without an entry matches nothing. The
// index is only the lookup's output and is not used.
bool IsImagingHostRequest(bool useNewEnvironmentConfig, bool isMainFrame, const std::string& url,
                          const VixaVuradicareApplicationMgr* manager) {
    if (!useNewEnvironmentConfig || isMainFrame || !manager) return false;
    int index = -1;
    if (!manager->FindApplicationIndexByUrl(url, index)) return false;
    // The configuration is kept in a local so that the table reference and the iterator stay valid
    // through the comparison.
    const NetworkEnvironmentConfig config = NetworkEnvironment::Inst().GetConfig();
    const auto& table = config.GetImagingHosts();
    const auto entry = table.find(os::ToLower(config.GetName()));
    return entry != table.end() && HttpUtilURLParser::GetDomain(url) == entry->second;
}

std::string ImagingHost() {
    const NetworkEnvironmentConfig config = NetworkEnvironment::Inst().GetConfig();
    const auto& table = config.GetImagingHosts();
    const auto entry = table.find(os::ToLower(config.GetName()));
    return entry == table.end() ? std::string() : os::ToLower(entry->second);
}

// Only the protocol, path and query of the request are carried over. For a web host H, path /a/b
// and query x=1, the result's host is imaging.H, followed by /a/b?x=1. Without a query no question
// mark is added.
std::optional<std::string> GetImagingRedirectUrl(const std::string& url) {
    const NetworkEnvironmentConfig config = NetworkEnvironment::Inst().GetConfig();
    const std::map<std::string, std::string> webHosts = config.GetAmbryWebHosts();
    const auto host = webHosts.find(os::ToLower(config.GetName()));
    if (host == webHosts.end()) return std::nullopt;
    const HttpUtilURLParser parsed(url);
    std::string redirected =
        parsed.GetProtocol() + "://" + "imaging." + host->second + parsed.GetPath();
    if (!parsed.GetQuery().empty()) redirected += "?" + parsed.GetQuery();
    return redirected;
}

// Names and values are compared without regard to case, and the value as a whole. A policy
// header's directives are not parsed, so any value other than "allowall" counts as a refusal. No
// headers means no refusal.
bool RefusesFraming(const std::multimap<std::string, std::string>& headers) {
    return std::any_of(headers.begin(), headers.end(), [](const auto& header) {
        const std::string name = os::ToLower(header.first);
        return (name == "x-frame-options" || name == "content-security-policy") &&
               os::ToLower(header.second) != "allowall";
    });
}

std::string VerifyFrameLoadedScript(const std::string& url) {
    return "onVerifyFrameLoaded(" + JsLiteral(url) + ");";
}

std::string LoadErrorLogLine(const std::string& failedUrl, int code, const std::string& text) {
    return "OnLoadError, URL:" + os::LoggableUrl(failedUrl) + ", code: " + std::to_string(code) +
           ", text: " + text;
}

}  // namespace BrowserLoadPolicy

namespace {
// Every tracker alive, for the sign-out's clearing; the registry's lock is taken before a
// tracker's, never after. Both are never destroyed: a handler held by a process-wide table can
// end after the program's statics.
std::mutex& TrackersLock() {
    // Created on first use, which C++ makes thread-safe, so a tracker built early in start-up
    // already finds its lock.
    static auto* lock = new std::mutex;
    return *lock;
}
std::set<FrameLoadTracker*>& Trackers() {
    static auto* trackers = new std::set<FrameLoadTracker*>;
    return *trackers;
}
}  // namespace

FrameLoadTracker::FrameLoadTracker() {
    std::lock_guard lock(TrackersLock());
    Trackers().insert(this);
}

// Waits for a ForgetAllOpenedElsewhere in progress, so that walk never meets a tracker whose
// members are already gone.
FrameLoadTracker::~FrameLoadTracker() {
    std::lock_guard lock(TrackersLock());
    Trackers().erase(this);
}

// The registry lock is held for the whole walk, which keeps the pointers alive. Refused URLs stay,
// but on their own they cannot make TakeCompletedLoad return true.
void FrameLoadTracker::ForgetAllOpenedElsewhere() {
    std::lock_guard registry(TrackersLock());
    for (FrameLoadTracker* tracker : Trackers()) {
        std::lock_guard lock(tracker->m_mutex);
        tracker->m_openedElsewhereUrls.clear();
    }
}

// Duplicates are kept on purpose of the count: a URL opened twice takes two completed loads to
// forget, whereas refusals are a set and collapse into one.
void FrameLoadTracker::NoteOpenedElsewhere(const std::string& url) {
    std::lock_guard lock(m_mutex);
    m_openedElsewhereUrls.push_back(url);
}

void FrameLoadTracker::NoteRefusedFrame(const std::string& url) {
    std::lock_guard lock(m_mutex);
    m_refusedFrameUrls.insert(url);
}

void FrameLoadTracker::ForgetRefusedFrame(const std::string& url) {
    std::lock_guard lock(m_mutex);
    m_refusedFrameUrls.erase(url);
}

// With A opened twice and refused once, the first call returns true and leaves one opened entry
// and no refusal. The second returns false but removes that entry, and a third finds nothing. A
// refusal whose URL was not opened elsewhere is left in place.
bool FrameLoadTracker::TakeCompletedLoad(const std::string& url) {
    std::lock_guard lock(m_mutex);
    const auto opened = std::find(m_openedElsewhereUrls.begin(), m_openedElsewhereUrls.end(), url);
    if (opened == m_openedElsewhereUrls.end()) return false;
    m_openedElsewhereUrls.erase(opened);
    return m_refusedFrameUrls.erase(url) != 0;
}

// Returns a copy, so the caller can walk it without the lock while other threads go on adding
// entries.
std::vector<std::string> FrameLoadTracker::OpenedElsewhere() const {
    std::lock_guard lock(m_mutex);
    return m_openedElsewhereUrls;
}

std::set<std::string> FrameLoadTracker::RefusedFrames() const {
    std::lock_guard lock(m_mutex);
    return m_refusedFrameUrls;
}
