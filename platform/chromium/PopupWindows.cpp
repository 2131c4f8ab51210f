#include "chromium/PopupWindows.h"

#include <json/json.h>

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
