// A window a person closes on the desktop. Closing a Chromium window destroys its page at once,
// while the station's own close may have to ask that page first (a session in progress). So the
// station's documents hold a close: a beforeunload handler in each of them makes Chromium ask
// before it lets the page go (Page.javascriptDialogOpening), and the engine answers: a browser
// that stands for a station window keeps its page and the window gets the close request, whose
// close sequence decides; any other closes. Chromium asks only in a document the person has
// used (sticky activation); one nobody touched goes at once, and its window still gets the
// close request (OnPageGone), which then runs without the page.
//
// Nothing tells the station of the close itself: the window manager's WM_DELETE_WINDOW reaches
// Chromium's window alone, and DevTools reports no window close. A navigation, though, is
// announced before the question it causes (ChromiumBrowser::NoteNavigation), whoever started
// it; a close never is. So a question no navigation explains is the window's close, whichever
// frame asks (Chromium asks one document per close), and any other is the navigation's: answered
// as a plain browser would, the station's own guard never holding one.

#include <optional>
#include <string>

#include "chromium/ChromiumEngine.h"
#include "win32/Window.h"

namespace chromium_engine {

namespace {

// A document of the station's hosts asks before it unloads, unless it leaves for another
// document itself (the navigate event comes first): its own navigations cost no question. Any
// other question is answered by the engine, which tells a navigation's from a close's.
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
                                    const std::string& sessionId, const Json::Value& dialog) {
    // An older Chromium names no frame: the page's own document asks then.
    const std::string frameId = dialog.get("frameId", browser->TargetId()).asString();
    // Taken here, in the order of the page's events, before a later commit ends it.
    const std::optional<ChromiumBrowser::Unloading> navigation =
        browser->NavigationUnloading(frameId);
    // With windows Chromium shows a framed document's question to the person, who answers it.
    const bool personAnswers = !m_options.headless && dialog["hasBrowserHandler"].asBool() &&
                               frameId != browser->TargetId();
    Post(TID_UI, [this, browser, sessionId, navigation, personAnswers] {
        const std::string of = " of browser " + std::to_string(browser->GetIdentifier());
        const auto answer = [&](bool accept, const std::string& line) {
            Json::Value params;
            params["accept"] = accept;
            m_pipe.Send("Page.handleJavaScriptDialog", params, sessionId);
            Log(line);
        };
        if (browser->Closing())
            return answer(true, "A document" + of +
                                    " asked before it unloads: it goes (the station closes it).");
        if (navigation) {
            // A refused navigation never comes: nothing unloads for it.
            if (!navigation->own && navigation->frameId == browser->TargetId() &&
                browser->IsRefusedMainNavigation(navigation->url))
                return answer(false,
                              "A document" + of +
                                  " asked before a navigation the station refuses: it stays.");
            // Only the station's own navigations go without asking: an automatic sign-out
            // cannot wait for a person who is not there.
            if (!navigation->own && personAnswers && !browser->AppWindowHidden()) {
                Log("A framed document" + of +
                    " asked before a navigation: Chromium asks the person, who decides.");
                return;
            }
            return answer(
                true, "A document" + of + " asked before a navigation: it goes (" +
                          (navigation->own ? "the station navigates it" : "no person is asked") +
                          ").");
        }
        const CefWindowHandle window = StationWindowOf(browser);
        if (!window)
            return answer(
                true,
                "A document" + of +
                    " asked before its window closes: it goes (it stands for no station window).");
        answer(false, "The desktop asked to close the window" + of +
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
