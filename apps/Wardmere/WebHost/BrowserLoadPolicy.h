#pragma once
// The browser's policies for the healthcare applications shown in frames, as parts the
// client handler's resource and load callbacks call: the rewrite of imaging requests to the
// current environment's imaging host, the detection of applications that refuse to be framed
// (FrameLoadTracker), and the scripts the station runs in frames.

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class VixaVuradicareApplicationMgr;

namespace BrowserLoadPolicy {

// Cancels the mouse's back and forward buttons; run in every frame as it starts loading.
extern const char* const kMouseNavigationBlockerScript;
// Routes an application frame's screen capture through the front-end page's own picker.
extern const char* const kScreenShareBridgeScript;

// An application frame's request for the current environment's imaging host (never the main
// frame's, never with the old environment configuration).
bool IsImagingHostRequest(bool useNewEnvironmentConfig, bool isMainFrame, const std::string& url,
                          const VixaVuradicareApplicationMgr* manager);
// protocol://imaging.<environment's web-call host><path>[?query]; nothing when the
// environment has no web-call host.
std::optional<std::string> GetImagingRedirectUrl(const std::string& url);
// The imaging host of the current network environment (lower case), whose requests of a
// healthcare application's frames IsImagingHostRequest picks; empty when it names none.
std::string ImagingHost();

// An x-frame-options or content-security-policy header whose value is not "allowall".
bool RefusesFraming(const std::multimap<std::string, std::string>& headers);

// The page call that asks the front-end page to check a frame that may not have loaded; the
// URL goes in as an escaped literal.
std::string VerifyFrameLoadedScript(const std::string& url);
// "OnLoadError, URL:<url as os::LoggableUrl logs it>, code: <n>, text: <text>": a query may
// carry tokens.
std::string LoadErrorLogLine(const std::string& failedUrl, int code, const std::string& text);

}  // namespace BrowserLoadPolicy

// The URLs handed to another application (opened elsewhere) and the sub-frame URLs whose
// response refused framing, shared by the popup decision (UI thread) and the resource
// callbacks (IO thread) under one mutex.
class FrameLoadTracker {
public:
    FrameLoadTracker();
    ~FrameLoadTracker();
    FrameLoadTracker(const FrameLoadTracker&) = delete;
    FrameLoadTracker& operator=(const FrameLoadTracker&) = delete;
    // Sign-out clears the healthcare applications: the URLs every browser handed to one of them
    // go with them, so the next user's loads are not taken for those.
    static void ForgetAllOpenedElsewhere();

    void NoteOpenedElsewhere(const std::string& url);
    void NoteRefusedFrame(const std::string& url);
    void ForgetRefusedFrame(const std::string& url);
    // A load completed: forgets the URL's first opened-elsewhere entry; true when the URL had
    // been opened elsewhere and its response refused framing (the refusal is forgotten too).
    bool TakeCompletedLoad(const std::string& url);
    std::vector<std::string> OpenedElsewhere() const;
    std::set<std::string> RefusedFrames() const;

private:
    mutable std::mutex m_mutex;  // guards both members
    std::vector<std::string> m_openedElsewhereUrls;
    std::set<std::string> m_refusedFrameUrls;
};
