#include "chromium/PopupWindows.h"

#include <json/json.h>

#include "chromium/ChromiumEngine.h"
#include "chromium/DevToolsPipe.h"

namespace chromium_engine::PopupWindows {

namespace {

// The page's own world: window.open is the page's to call. The last "popup" of a feature list
// is the one Chromium takes. A link or form is left alone when the page took its click or
// submission, when it names this window or a frame (_self, _parent, _top) and when a modifier
// or another button asks for a tab (the engine's document script decides on those).
constexpr const char* kScript = R"JS(
(function () {
  'use strict';
  var open0 = window.open;
  if (typeof open0 !== 'function' || open0.__wardmerePopup) return;
  function asPopup(features) {
    var f = features === undefined || features === null ? '' : String(features);
    return (f ? f + ',' : '') + 'popup=1';
  }
  function open(url, target, features) {
    return open0.call(this === undefined || this === null ? window : this,
                      url === undefined ? '' : url, target === undefined ? '_blank' : target,
                      asPopup(features));
  }
  Object.defineProperty(open, '__wardmerePopup', {value: true});
  window.open = open;
  function newWindowTarget(target) {
    var base = document.querySelector('base[target]');
    var t = String(target || (base ? base.getAttribute('target') : '') || '').trim();
    return /^(_self|_parent|_top)?$/i.test(t) ? '' : t;
  }
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.ctrlKey || e.shiftKey || e.metaKey || e.altKey)
      return;
    var a = e.target && e.target.closest ? e.target.closest('a[href],area[href]') : null;
    if (!a || typeof a.href !== 'string' || a.hasAttribute('download') ||
        /^(javascript|mailto):/i.test(a.href))
      return;
    var target = newWindowTarget(a.getAttribute('target'));
    if (!target) return;
    var rel = ' ' + (a.getAttribute('rel') || '').toLowerCase().replace(/\s+/g, ' ') + ' ';
    var features = [];
    if (rel.indexOf(' noreferrer ') >= 0) features.push('noreferrer');
    if (rel.indexOf(' noopener ') >= 0 ||
        (/^_blank$/i.test(target) && rel.indexOf(' opener ') < 0))
      features.push('noopener');
    e.preventDefault();
    open.call(window, a.href, target, features.join(','));
  }, false);
  // A form aimed at a new window: the window is opened as a popup under a name first, and the
  // submission goes into it.
  window.addEventListener('submit', function (e) {
    var form = e.target;
    if (e.defaultPrevented || !form || form.tagName !== 'FORM') return;
    var holder = e.submitter && e.submitter.hasAttribute('formtarget') ? e.submitter : form;
    var attribute = holder === form ? 'target' : 'formtarget';
    var asked = holder.getAttribute(attribute);
    var target = newWindowTarget(asked);
    if (!target) return;
    var name = /^_blank$/i.test(target) ?
        '_wardmere_' + Math.random().toString(36).slice(2) : target;
    open.call(window, '', name, '');
    holder.setAttribute(attribute, name);
    setTimeout(function () {
      if (asked === null) holder.removeAttribute(attribute);
      else holder.setAttribute(attribute, asked);
    }, 0);
  }, false);
})();
)JS";

}  // namespace

void Install(DevToolsPipe& pipe, const std::string& sessionId) {
    Json::Value script;
    script["source"] = kScript;
    script["runImmediately"] = true;
    pipe.Send("Page.addScriptToEvaluateOnNewDocument", script, sessionId);
}

}  // namespace chromium_engine::PopupWindows

namespace chromium_engine {

namespace {
// A refused popup whose window Chromium never makes (its opener went meanwhile) is not kept
// open longer than this.
constexpr auto kRefusedWindowBound = std::chrono::seconds(5);
}  // namespace

void ChromiumEngine::AwaitPopupWindow(CefRefPtr<ChromiumBrowser> popup, const std::string& marker) {
    // Chromium makes the popup's window while the popup is held, and the windows of one opener
    // come in the order of their attachments: the window list gives each the next one of its
    // opener's kind, held off the desktop until the popup is shown (ShowOnceLoaded).
    const std::string sessionId = popup->SessionId();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_popupWindows[sessionId] = {};
    }
    popup->SetAppMarker(marker);
    const auto ticket =
        m_appWindowList->Expect(marker, [this, popup, sessionId](unsigned long window) {
            popup->SetAppWindow(window);
            std::string closing;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto it = m_popupWindows.find(sessionId);
                if (it == m_popupWindows.end()) return;
                closing = it->second.closeTarget;
                m_popupWindows.erase(it);
            }
            if (!closing.empty()) return ClosePopup(closing, sessionId);
            Post(TID_UI, [popup] { popup->AppWindowCame(); });
        });
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_popupWindows.find(sessionId);
    if (it != m_popupWindows.end()) it->second.ticket = ticket;
}

bool ChromiumEngine::ClosesOnceItsWindowCame(const std::string& targetId,
                                             const std::string& sessionId) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_popupWindows.find(sessionId);
        if (it == m_popupWindows.end()) return false;  // none awaited, or it came
        if (!it->second.closeTarget.empty()) return true;
        it->second.closeTarget = targetId;
    }
    Post(
        TID_IO, [this, sessionId] { ForgetPopupWindow(sessionId); }, kRefusedWindowBound);
    return true;
}

void ChromiumEngine::ForgetPopupWindow(const std::string& sessionId) {
    PopupWindow forgotten;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_popupWindows.find(sessionId);
        if (it == m_popupWindows.end()) return;
        forgotten = it->second;
        m_popupWindows.erase(it);
    }
    if (m_appWindowList) m_appWindowList->Forget(forgotten.ticket);
    if (!forgotten.closeTarget.empty()) ClosePopup(forgotten.closeTarget, sessionId);
}

}  // namespace chromium_engine
