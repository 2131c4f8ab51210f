#include "chromium/MailtoLinks.h"

#include <memory>

#include "Anvelle/Logger.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/DevToolsPipe.h"
#include "chromium/JsonText.h"
#include "os/LoggableUrl.h"
#include "os/Text.h"

namespace chromium_engine::MailtoLinks {

const char kWorld[] = "wardmere-links";
const char kBinding[] = "__wardmereLink";

namespace {

constexpr size_t kMaxReport = 8192;

// Listens in the bubble phase on the window, so a page that takes the click itself (its
// handlers on the link or the document cancel it) keeps it. The page's world never sees the
// binding; the address reported is the link's as the document resolves it. A person's click is
// a real one, or a page's click that follows the person's input (a button that clicks a link).
constexpr const char* kScript = R"JS(
(function () {
  'use strict';
  var report = window['__BINDING__'];
  if (typeof report !== 'function') return;
  // A page's own click counts as the person's only while the person's input is the latest, and
  // once: a page cannot hand address after address over on one click of the person's.
  var armed = false;
  ['pointerdown', 'mousedown', 'keydown', 'touchstart'].forEach(function (t) {
    window.addEventListener(t, function (e) { if (e.isTrusted) armed = true; }, true);
  });
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented) return;
    var a = e.target && e.target.closest ? e.target.closest('a[href],area[href]') : null;
    if (!a || typeof a.href !== 'string' || !/^mailto:/i.test(a.href)) return;
    e.preventDefault();
    var active = navigator.userActivation && navigator.userActivation.isActive;
    if (!e.isTrusted && !(armed && active)) return;
    armed = false;
    report(JSON.stringify({url: a.href}));
  }, false);
})();
)JS";

}  // namespace

void Install(DevToolsPipe& pipe, const std::string& sessionId) {
    Json::Value binding;
    binding["name"] = kBinding;
    binding["executionContextName"] = kWorld;
    pipe.Send("Runtime.addBinding", binding, sessionId);
    std::string source = kScript;
    const std::string placeholder = "__BINDING__";
    source.replace(source.find(placeholder), placeholder.size(), kBinding);
    Json::Value script;
    script["source"] = source;
    script["worldName"] = kWorld;
    script["runImmediately"] = true;
    pipe.Send("Page.addScriptToEvaluateOnNewDocument", script, sessionId);
}

bool Serve(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser, const std::string& sessionId,
           const Json::Value& params) {
    if (params["name"].asString() != kBinding) return false;
    const std::string payload = params["payload"].asString();
    Json::Value report;
    if (payload.size() > kMaxReport || !ParseJson(payload, report) || !report.isObject() ||
        !os::StartsWithNoCase(report.get("url", "").asString(), "mailto:"))
        return true;
    const std::string url = report["url"].asString();
    // The frame of the document that reported: a frame of another site has a session of its
    // own; the others share the page's, whose main frame stands for them.
    CefRefPtr<ChromiumFrame> frame = browser->MainFrame();
    for (auto& candidate : browser->Frames())
        if (candidate->OwnTarget() && candidate->SessionId() == sessionId) frame = candidate;
    engine->Post(TID_UI, [browser, frame, url] {
        CefRefPtr<CefClient> client = browser->GetClient();
        CefRefPtr<CefRequestHandler> handler = client ? client->GetRequestHandler() : nullptr;
        if (!handler || browser->Closed() || !frame) return;
        CefRefPtr<CefRequest> request = CefRequest::Create();
        request->SetURL(url);
        request->SetMethod("GET");
        request->SetResourceType(frame->IsMain() ? RT_MAIN_FRAME : RT_SUB_FRAME);
        request->SetTransitionType(TT_LINK);
        if (handler->OnBeforeBrowse(browser, frame, request, true, false)) return;
        QX_LOG("A mailto: link goes on to Chromium: %s", os::LoggableUrl(url).c_str());
        frame->LoadURL(url);
    });
    return true;
}

}  // namespace chromium_engine::MailtoLinks
