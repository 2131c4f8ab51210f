// A window a person closes on the desktop. Closing a Chromium window destroys its page at once,
// while the station's own close may have to ask that page first (a session in progress). So the
// station's documents hold a close: a beforeunload handler in each of them makes Chromium ask
// before it lets the page go (Page.javascriptDialogOpening), and the engine answers: a browser
// that stands for a station window keeps its page and the window gets the close request, whose
// close sequence decides; any other closes. Chromium asks only in a document the person has
// used (sticky activation); one nobody touched goes at once, and its window still gets the
// close request (OnPageGone), which then runs without the page.

#include <string>

#include "chromium/ChromiumEngine.h"
#include "win32/Window.h"

namespace chromium_engine {

namespace {

// A document of the station's hosts asks before it unloads, unless it leaves for another
// document itself (the navigate event comes first). A close the station makes itself is
// accepted by the engine.
constexpr const char* kGuard = R"JS((function () {
  if (window !== window.top || location.protocol !== 'https:' ||
      HOSTS.indexOf(location.hostname.toLowerCase()) < 0) return;
  var leavingUntil = 0;
  if (window.navigation)
    navigation.addEventListener('navigate', function (e) {
      if (!e.hashChange) leavingUntil = Date.now() + 3000;
    });
  window.addEventListener('beforeunload', function (e) {
    if (Date.now() < leavingUntil) return;
    e.preventDefault();
    e.returnValue = '';
  });
})();)JS";

// A station navigation of the browser's page asks too: accepted for this long after it.
constexpr auto kOwnNavigation = std::chrono::seconds(5);

}  // namespace

std::string ChromiumEngine::CloseGuardScript() {
    Json::Value hosts(Json::arrayValue);
    for (const auto& [scheme, domain] : m_schemes.Keys())
        if (scheme == "https" && !domain.empty()) hosts.append(domain);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    std::string script = kGuard;
    script.replace(script.find("HOSTS"), 5, Json::writeString(writer, hosts));
    return script;
}

void ChromiumEngine::OnBeforeUnload(CefRefPtr<ChromiumBrowser> browser,
                                    const std::string& sessionId) {
    Post(TID_UI, [this, browser, sessionId] {
        const char* why = browser->Closing()                         ? "the station closes it"
                          : browser->NavigatedWithin(kOwnNavigation) ? "the station navigates it"
                                                                     : nullptr;
        const CefWindowHandle window = why ? nullptr : StationWindowOf(browser);
        Json::Value answer;
        answer["accept"] = window == nullptr;
        m_pipe.Send("Page.handleJavaScriptDialog", answer, sessionId);
        if (!window) {
            Log("The page of browser " + std::to_string(browser->GetIdentifier()) +
                " asked before it unloads; it goes (" +
                (why ? why : "it stands for no station window") + ").");
            return;
        }
        Log("The desktop asked to close the window of browser " +
            std::to_string(browser->GetIdentifier()) +
            ": its page stays, and the station window's close sequence decides.");
        PostMessageA(window, WM_CLOSE, 0, 0);
    });
}

void ChromiumEngine::OnPageGone(CefRefPtr<ChromiumBrowser> browser) {
    Post(TID_UI, [this, browser] {
        const CefWindowHandle window = browser->Closing() ? nullptr : StationWindowOf(browser);
        browser->DoCloseOnUi(true);
        if (!window) return;
        Log("The window of browser " + std::to_string(browser->GetIdentifier()) +
            " was closed on the desktop with its page: the station window is asked to close.");
        PostMessageA(window, WM_CLOSE, 0, 0);
    });
}

}  // namespace chromium_engine
