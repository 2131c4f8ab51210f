#include "chromium/DocumentScript.h"

#include <map>
#include <memory>
#include <mutex>

#include "Anvelle/PageLog.h"
#include "cef/EngineUrl.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/DevToolsPipe.h"
#include "chromium/ExecutionContexts.h"
#include "chromium/JsonText.h"
#include "os/LoggableUrl.h"
#include "win32/KeyState.h"
#include "win32/UserInput.h"

namespace chromium_engine::DocumentScript {

const char kBinding[] = "__wardmereDocument";
const char kWorld[] = "wardmere-document";

namespace {

// The engine layer's command ids of the standard menus and the key-event modifier flags.
constexpr int kBack = 100, kForward = 101, kReload = 102, kUndo = 110, kRedo = 111, kCut = 112,
              kCopy = 113, kPaste = 114, kDelete = 115, kSelectAll = 116, kPrint = 131,
              kViewSource = 132;
constexpr uint32_t kShift = 1 << 1, kControl = 1 << 2, kAlt = 1 << 3, kCommand = 1 << 7;
constexpr size_t kMaxReport = 4096;

// What the reports make the station log can come many times a second (a person's input, or a
// page's): each is a page-caused line, the first of a kind written and the next ones in its
// interval counted (Anvelle/PageLog.h).
constexpr Anvelle::PageLineKind kSwallowedKey{"swallowed key", 1, true};
constexpr Anvelle::PageLineKind kContextMenu{"context menu", 1, true};
constexpr Anvelle::PageLineKind kRefusedDrag{"refused drag", 1, true};
constexpr Anvelle::PageLineKind kCancelledTab{"cancelled tab"};
constexpr Anvelle::PageLineKind kOtherReport{"report of another document"};

struct MenuKind {
    const char* name;
    std::vector<std::pair<int, const char*>> items;
};
const std::vector<MenuKind>& MenuKinds() {
    static const std::vector<MenuKind> kinds = {{"page",
                                                 {{kBack, "Back"},
                                                  {kForward, "Forward"},
                                                  {kReload, "Reload"},
                                                  {kPrint, "Print"},
                                                  {kViewSource, "View source"}}},
                                                {"editable",
                                                 {{kUndo, "Undo"},
                                                  {kRedo, "Redo"},
                                                  {kCut, "Cut"},
                                                  {kCopy, "Copy"},
                                                  {kPaste, "Paste"},
                                                  {kDelete, "Delete"},
                                                  {kSelectAll, "Select all"}}},
                                                {"selection", {{kCopy, "Copy"}}}};
    return kinds;
}

CefRefPtr<CefMenuModel> MenuOf(const MenuKind& kind) {
    CefRefPtr<CefMenuModel> model = CefMenuModel::Create();
    for (const auto& [id, label] : kind.items) model->AddItem(id, label);
    return model;
}

bool AskKey(CefRefPtr<CefKeyboardHandler> keyboard, CefRefPtr<CefBrowser> browser,
            const CefKeyEvent& event) {
    bool shortcut = false;
    return keyboard->OnPreKeyEvent(browser, event, nullptr, &shortcut) ||
           keyboard->OnKeyEvent(browser, event, nullptr);
}

std::mutex g_mutex;
std::map<CefClient*, std::pair<CefRefPtr<CefClient>, Json::Value>> g_policies;  // by client

Json::Value PolicyOf(CefRefPtr<CefClient> client) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_policies.find(client.get());
    if (it != g_policies.end()) return it->second.second;
    // A client not asked (none of its browsers was made by the station): nothing is held back,
    // and Chromium's own menu stays hidden as for every browser.
    Json::Value policy;
    policy["keys"] = Json::Value(Json::arrayValue);
    policy["menu"] = Json::Value(Json::objectValue);
    policy["drag"] = false;
    return policy;
}

// The script of the station's own world (an isolated world: the page's scripts share the
// document with it but not its variables, so they can neither call the binding nor change what
// the script does). P: the learned answers. Events are taken in the capture phase of the window,
// whose listeners this script registers before any of the page's. Only what a person did
// counts: an event a page's script made (isTrusted false) is left to the page, never reported.
constexpr const char* kEventScript = R"JS(
(function () {
  'use strict';
  var P = __POLICY__, B = '__BINDING__';
  function report(o) {
    try {
      if (typeof window[B] === 'function') window[B](JSON.stringify(o));
    } catch (e) {}
  }
  function has(list, v) { return list && list.indexOf(v) >= 0; }
  // The person's activity (the station's automatic sign-out waits while there is some): the
  // first input at once, then one report in 5 s at most however fast the events come. Keys are
  // reported on their own below and count as well.
  var lastInput = 0;
  // A pointer that did not move is no one at work: Chromium sends such moves itself when a
  // window appears under the pointer or the page's layout changes under it.
  function onInput(e) {
    if (!e.isTrusted) return;
    if (e.type === 'pointermove' && !e.movementX && !e.movementY) return;
    var now = Date.now();
    if (lastInput && now - lastInput < 5000) return;
    lastInput = now;
    report({e: 'input'});
  }
  ['pointerdown', 'pointermove', 'wheel', 'touchstart'].forEach(function (t) {
    window.addEventListener(t, onInput, {capture: true, passive: true});
  });
  // Keys: reported down and up; a key the handler swallows never reaches the page.
  function onKey(e) {
    if (!e.isTrusted) return;
    var code = e.keyCode | 0;
    var mods = (e.shiftKey ? 2 : 0) | (e.ctrlKey ? 4 : 0) | (e.altKey ? 8 : 0) | (e.metaKey ? 128 : 0);
    if (e.type !== 'keypress') report({e: 'key', up: e.type === 'keyup', code: code, mods: mods});
    if (has(P.keys, code)) {
      e.preventDefault();
      e.stopImmediatePropagation();
    } else if (has(P.stationKeys, code)) {
      e.preventDefault();  // the station's key, not Chromium's (F1 is not Chromium's help)
    }
  }
  ['keydown', 'keyup', 'keypress'].forEach(function (t) { window.addEventListener(t, onKey, true); });
  window.addEventListener('blur', function (e) {
    if (e.isTrusted && e.target === window) report({e: 'blur'});
  }, true);
  // The context menu: the page may still cancel it; otherwise the script's own shows what the
  // handler allows, never Chromium's.
  var host = null, labels = P.labels || {};
  var commands = {102: function () { location.reload(); }, 131: function () { window.print(); },
    110: 'undo', 111: 'redo', 112: 'cut', 113: 'copy', 114: 'paste', 115: 'delete', 116: 'selectAll'};
  function hide() { if (host) { host.remove(); host = null; } }
  function kindOf(t) {
    if (t && (t.isContentEditable || /^(INPUT|TEXTAREA)$/.test(t.tagName || ''))) return 'editable';
    return String(window.getSelection ? window.getSelection() : '') ? 'selection' : 'page';
  }
  function show(items, x, y) {
    hide();
    host = document.createElement('wardmere-menu');
    host.setAttribute('commands', items.join(' '));
    var root = host.attachShadow({mode: 'closed'});
    var box = document.createElement('div');
    box.style.cssText = 'position:fixed;z-index:2147483647;left:' + x + 'px;top:' + y + 'px;' +
        'background:#fff;color:#000;border:1px solid #999;font:13px sans-serif;padding:2px 0;' +
        'box-shadow:2px 2px 6px rgba(0,0,0,.3)';
    items.forEach(function (id) {
      var item = document.createElement('div');
      item.textContent = labels[id] || String(id);
      item.style.cssText = 'padding:3px 16px;cursor:default';
      item.onmousedown = function (e) { e.preventDefault(); };  // keeps the focus and selection
      item.onclick = function (e) {
        if (!e.isTrusted) return;
        hide();
        var c = commands[id];
        if (typeof c === 'function') c(); else document.execCommand(c);
      };
      box.appendChild(item);
    });
    root.appendChild(box);
    (document.body || document.documentElement).appendChild(host);
  }
  var menuKind = '';
  window.addEventListener('contextmenu', function (e) {
    menuKind = '';
    if (!e.isTrusted) return;
    var link = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    menuKind = kindOf(e.target);
    report({e: 'menu', x: e.clientX | 0, y: e.clientY | 0, kind: menuKind, link: link ? link.href : ''});
  }, true);
  window.addEventListener('contextmenu', function (e) {
    if (!e.isTrusted || e.defaultPrevented) return;  // the page shows its own
    e.preventDefault();
    var items = ((P.menu || {})[menuKind] || []).filter(function (id) { return id in commands; });
    if (items.length) show(items, e.clientX | 0, e.clientY | 0);
  }, false);
  ['mousedown', 'keydown', 'blur', 'resize', 'scroll'].forEach(function (t) {
    window.addEventListener(t, function (e) {
      if (host && !(e.composedPath && e.composedPath().indexOf(host) >= 0)) hide();
    }, true);
  });
  // Drags: a drag that starts in this document (its text, a link, an element the page lets
  // drag) is the page's own and goes on untouched. One from outside is reported as it comes
  // into the window; a refused one never reaches the page, and a file dropped is not opened in
  // place of the page. A drag the page cancels at its start never begins: nothing is inside.
  var inside = false;
  window.addEventListener('dragstart', function (e) {
    if (!e.isTrusted) return;
    inside = true;
    setTimeout(function () { if (e.defaultPrevented) inside = false; }, 0);
  }, true);
  window.addEventListener('dragend', function (e) { if (e.isTrusted) inside = false; }, true);
  function onDrag(e) {
    if (inside || !e.isTrusted) return;
    if (e.type === 'dragenter' && !e.relatedTarget) {
      var d = e.dataTransfer, files = [];
      var types = d ? Array.prototype.slice.call(d.types || []) : [];
      if (d && d.items) for (var i = 0; i < d.items.length; i++)
        if (d.items[i].kind === 'file') files.push((d.items[i].getAsFile() || {}).name || '');
      report({e: 'drag', files: files, file: types.indexOf('Files') >= 0,
              link: d && types.indexOf('text/uri-list') >= 0 ? d.getData('text/uri-list') : ''});
    }
    if (!P.drag) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'none';
  }
  ['dragenter', 'dragover', 'dragleave', 'drop'].forEach(function (t) {
    window.addEventListener(t, onDrag, true);
  });
  // Links opened in a new tab or window, as Chromium reads the click: Ctrl (or Command) or
  // the middle button a background tab, with Shift a foreground one, Shift alone a window.
  // Such a tab would come with no opener the engine could name, so the click's default is
  // held back (unless the page took it) and the station's handler decides on a person's
  // click; the engine opens what it allows as a popup of this document. A click a page's
  // script made opens nothing and is never reported: the page can open a window itself.
  function tabOf(e) {
    if (e.button === 1 || (e.button === 0 && (e.ctrlKey || e.metaKey))) return e.shiftKey ? 3 : 4;
    return e.button === 0 && e.shiftKey ? 6 : 0;
  }
  function onLink(e) {
    var d = tabOf(e);
    if (!d || e.defaultPrevented || e.altKey) return;  // Alt: Chromium saves the link instead
    var a = e.target && e.target.closest ? e.target.closest('a[href],area[href]') : null;
    if (!a || a.hasAttribute('download') || /^javascript:/i.test(a.href)) return;
    e.preventDefault();
    if (e.isTrusted) report({e: 'tab', url: a.href, disposition: d});
  }
  window.addEventListener('click', onLink, false);
  window.addEventListener('auxclick', onLink, false);
})();
)JS";

// The script of the page's own world: it reports nothing (no binding is there), it only changes
// how the page's movie uploads go. A Blob body (a recorder's chunk) goes as the bytes it holds,
// and a document's uploads go one after the other, as the page made them.
constexpr const char* kUploadScript = R"JS(
(function () {
  'use strict';
  var movie = /^https:\/\/movie\//i, queue = Promise.resolve();
  function later(work) {
    var run = queue.then(work);
    queue = run.then(function () {}, function () {});
    return run;
  }
  var fetch0 = window.fetch;
  if (fetch0) window.fetch = function (input, init) {
    var url = typeof input === 'string' ? input : input && input.url ? input.url : String(input);
    if (!movie.test(url)) return fetch0.apply(this, arguments);
    var self = this;
    return later(function () {
      var body = init && init.body;
      if (!(body instanceof Blob)) return fetch0.call(self, input, init);
      return body.arrayBuffer().then(function (bytes) {
        var copy = Object.assign({}, init, {body: bytes});
        return fetch0.call(self, input, copy);
      });
    });
  };
  var X = window.XMLHttpRequest && XMLHttpRequest.prototype;
  if (X) {
    var open0 = X.open, send0 = X.send;
    X.open = function (method, url, async) {
      this.__wmMovie = movie.test(String(url)) && async !== false;
      return open0.apply(this, arguments);
    };
    X.send = function (body) {
      if (!this.__wmMovie) return send0.apply(this, arguments);
      var xhr = this;
      later(function () {
        return new Promise(function (done) {
          xhr.addEventListener('loadend', done);
          if (!(body instanceof Blob)) return send0.call(xhr, body);
          body.arrayBuffer().then(function (bytes) { send0.call(xhr, bytes); }, done);
        });
      });
    };
  }
})();
)JS";

// A link the page's document asked to open in a new tab or window (reader thread): the
// client's request handler decides on the UI thread (true cancels, as for the built-in engine);
// a tab it allows opens from the same document, as a popup the client's life-span handler
// decides on like any other.
void OpenTab(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
             CefRefPtr<ChromiumFrame> frame, const std::string& sessionId, int contextId,
             const Json::Value& report) {
    const std::string url = report.get("url", "").asString();
    const int asked = report.get("disposition", 0).asInt();
    const auto disposition = asked == CEF_WOD_NEW_FOREGROUND_TAB || asked == CEF_WOD_NEW_WINDOW
                                 ? static_cast<cef_window_open_disposition_t>(asked)
                                 : CEF_WOD_NEW_BACKGROUND_TAB;
    if (url.empty()) return;
    CefRefPtr<CefClient> client = browser->GetClient();
    engine->Post(TID_UI, [engine, browser, client, frame, sessionId, contextId, url, disposition] {
        if (browser->Closed()) return;
        // Only a person's click is reported: it carries the gesture.
        auto requests = client ? client->GetRequestHandler() : nullptr;
        if (requests && requests->OnOpenURLFromTab(browser, frame, url, disposition, true)) {
            QX_LOG_FROM_PAGE(kCancelledTab,
                             "A link to open in a new tab or window was cancelled by the "
                             "client of browser " +
                                 std::to_string(browser->GetIdentifier()) + ".");
            return;
        }
        browser->ExpectTab(url, disposition);
        // The address goes as an argument, never as script text. This world's window.open
        // is Chromium's own, which opens a tab (with windows: a tabbed window the engine
        // refuses); the station's new windows are popups, as the page's own are
        // (PopupWindows.h), and the client still sees the disposition it was asked for.
        Json::Value open;
        open["functionDeclaration"] = "function (url) { window.open(url, '_blank', 'popup=1'); }";
        open["executionContextId"] = contextId;
        open["arguments"].append(Json::Value());
        open["arguments"][0]["value"] = url;
        open["userGesture"] = true;
        engine->Pipe().Send("Runtime.callFunctionOn", open, sessionId);
    });
}

void Replace(std::string& text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}

}  // namespace

bool IsStationDocument(ChromiumEngine* engine, const CallingContext& caller,
                       CefRefPtr<ChromiumFrame> frame) {
    const std::string origin = cef_engine::OriginOf(frame->GetURL());
    std::string scheme, host;
    return cef_engine::SplitUrl(origin + "/", scheme, host) && scheme == "https" &&
           engine->IsAppHost(host) && (caller.origin.empty() || caller.origin == origin);
}

void Learn(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client) {
    if (!client) return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_policies.count(client.get())) return;
    }
    Json::Value policy;
    policy["keys"] = Json::Value(Json::arrayValue);
    // F1: the station's keyboard poll opens the user guide with it.
    policy["stationKeys"].append(0x70);
    if (auto keyboard = client->GetKeyboardHandler()) {
        for (int code = 1; code < 256; ++code) {
            CefKeyEvent down, up;
            down.windows_key_code = up.windows_key_code = code;
            down.type = KEYEVENT_RAWKEYDOWN;
            up.type = KEYEVENT_KEYUP;
            if (AskKey(keyboard, browser, down) || AskKey(keyboard, browser, up))
                policy["keys"].append(code);
        }
    }
    policy["menu"] = Json::Value(Json::objectValue);
    auto menus = client->GetContextMenuHandler();
    for (const MenuKind& kind : MenuKinds()) {
        CefRefPtr<CefMenuModel> model = MenuOf(kind);
        if (menus) {
            CefRefPtr<CefContextMenuParams> params = new CefContextMenuParams();
            menus->OnBeforeContextMenu(browser, browser ? browser->GetMainFrame() : nullptr, params,
                                       model);
        }
        Json::Value& left = policy["menu"][kind.name];
        left = Json::Value(Json::arrayValue);
        for (size_t i = 0; i < model->GetCount(); ++i) {
            const int id = model->GetCommandIdAt(i);
            if (id < 0) continue;
            left.append(id);
            policy["labels"][std::to_string(id)] = model->GetLabel(id).ToString();
        }
    }
    bool refused = false;
    if (auto drags = client->GetDragHandler()) {
        CefRefPtr<CefDragData> data = CefDragData::Create();
        data->AddFile("file", "file");
        refused = drags->OnDragEnter(browser, data, DRAG_OPERATION_EVERY);
    }
    policy["drag"] = refused;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_policies[client.get()] = {client, policy};
}

void ForgetAll() {
    std::map<CefClient*, std::pair<CefRefPtr<CefClient>, Json::Value>> held;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        held.swap(g_policies);
    }
    // The clients end here, outside the lock: their handlers may reach the engine as they go.
}

std::string For(CefRefPtr<CefClient> client) {
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    std::string script = kEventScript;
    Replace(script, "__POLICY__", Json::writeString(compact, PolicyOf(client)));
    Replace(script, "__BINDING__", kBinding);
    return script;
}

void Install(DevToolsPipe& pipe, const std::string& sessionId, CefRefPtr<CefClient> client) {
    // The binding exists only in the station's world, never in the page's.
    Json::Value binding;
    binding["name"] = kBinding;
    binding["executionContextName"] = kWorld;
    pipe.Send("Runtime.addBinding", binding, sessionId);
    Json::Value events;
    events["source"] = For(client);
    events["worldName"] = kWorld;
    events["runImmediately"] = true;
    pipe.Send("Page.addScriptToEvaluateOnNewDocument", events, sessionId);
    Json::Value uploads;
    uploads["source"] = kUploadScript;
    uploads["runImmediately"] = true;
    pipe.Send("Page.addScriptToEvaluateOnNewDocument", uploads, sessionId);
}

namespace {

// A person's key in a document of the station's (reader thread).
void ServeKey(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
              const Json::Value& report) {
    const int code = report.get("code", 0).asInt();
    const bool up = report.get("up", false).asBool();
    // The station reads the keyboard's state (its poll of F1, the function keys): on this
    // platform the keys a person gives the station's pages are the keyboard.
    win32::SetKeyDown(code, !up);
    if (!up) win32::NoteUserInput();
    const uint32_t mods = report.get("mods", 0).asUInt() & (kShift | kControl | kAlt | kCommand);
    CefRefPtr<CefClient> client = browser->GetClient();
    engine->Post(TID_UI, [browser, client, code, up, mods] {
        auto keyboard = client ? client->GetKeyboardHandler() : nullptr;
        if (!keyboard || browser->Closed()) return;
        CefKeyEvent event;
        event.type = up ? KEYEVENT_KEYUP : KEYEVENT_RAWKEYDOWN;
        event.windows_key_code = code;
        event.modifiers = mods;
        // Only the keys the handler takes are noted: the others may be what a person types.
        if (AskKey(keyboard, browser, event) && !up)
            QX_LOG_FROM_PAGE(kSwallowedKey, "A key (" + std::to_string(code) +
                                                ") was swallowed by the client of "
                                                "browser " +
                                                std::to_string(browser->GetIdentifier()) + ".");
    });
}

void ServeMenu(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
               CefRefPtr<ChromiumFrame> frame, const Json::Value& report) {
    const std::string menuKind = report.get("kind", "page").asString();
    const int x = report.get("x", 0).asInt(), y = report.get("y", 0).asInt();
    const std::string link = report.get("link", "").asString();
    CefRefPtr<CefClient> client = browser->GetClient();
    engine->Post(TID_UI, [browser, client, frame, menuKind, x, y, link] {
        auto menus = client ? client->GetContextMenuHandler() : nullptr;
        if (!menus || browser->Closed()) return;
        for (const MenuKind& k : MenuKinds()) {
            if (menuKind != k.name) continue;
            CefRefPtr<CefMenuModel> model = MenuOf(k);
            CefRefPtr<CefContextMenuParams> where =
                new CefContextMenuParams(x, y, link, frame ? frame->GetURL().ToString() : "");
            menus->OnBeforeContextMenu(browser, frame, where, model);
            QX_LOG_FROM_PAGE(kContextMenu, "The context menu of browser " +
                                               std::to_string(browser->GetIdentifier()) +
                                               ": its client leaves " +
                                               std::to_string(model->GetCount()) + " of " +
                                               std::to_string(k.items.size()) + " commands.");
        }
    });
}

void ServeDrag(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
               const Json::Value& report) {
    std::string file;
    for (const auto& name : report["files"])
        if (name.isString() && file.empty()) file = name.asString();
    if (file.empty() && report.get("file", false).asBool()) file = "file";
    const std::string link = report.get("link", "").asString();
    CefRefPtr<CefClient> client = browser->GetClient();
    engine->Post(TID_UI, [browser, client, file, link] {
        auto drags = client ? client->GetDragHandler() : nullptr;
        if (!drags || browser->Closed()) return;
        CefRefPtr<CefDragData> data = CefDragData::Create();
        if (!file.empty()) data->AddFile(file, file);
        if (!link.empty()) data->SetLinkURL(link);
        if (drags->OnDragEnter(browser, data, DRAG_OPERATION_EVERY))
            QX_LOG_FROM_PAGE(kRefusedDrag, "A drag into browser " +
                                               std::to_string(browser->GetIdentifier()) +
                                               " was refused by its client.");
    });
}

}  // namespace

bool Serve(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser, const std::string& sessionId,
           const Json::Value& params) {
    if (params["name"].asString() != kBinding) return false;
    // Chromium's word on where the call comes from: a context of the station's world, in a
    // frame of this browser. The binding is nowhere else; a call that claims it is no report.
    const int contextId = params["executionContextId"].asInt();
    CallingContext caller;
    if (!engine->Contexts().FindIsolated(sessionId, contextId, kWorld, caller)) return true;
    CefRefPtr<ChromiumFrame> frame = browser->FindFrame(caller.frameId);
    if (!frame) return true;
    const std::string payload = params["payload"].asString();
    Json::Value report;
    if (payload.size() > kMaxReport || !ParseJson(payload, report) || !report.isObject() ||
        !report["e"].isString())
        return true;  // not a report the script makes
    const std::string kind = report["e"].asString();
    // A link for a new tab is the handler's to decide for any document, with the frame it
    // comes from, as a popup of that document would be.
    if (kind == "tab") {
        OpenTab(engine, browser, frame, sessionId, contextId, report);
        return true;
    }
    // Keys, menus, drags and activity count only from the station's own documents: a frame of
    // another site in its pages holds no key of the station.
    if (!IsStationDocument(engine, caller, frame)) {
        if (kind != "input" && kind != "blur")  // a person working in a framed application
            QX_LOG_FROM_PAGE(kOtherReport,
                             "A report (" + kind + ") from a document of another origin (" +
                                 os::LoggableUrl(cef_engine::OriginOf(frame->GetURL())) +
                                 ") is not the station's: dropped.");
        return true;
    }
    if (kind == "key") {
        ServeKey(engine, browser, report);
    } else if (kind == "input") {
        win32::NoteUserInput();
    } else if (kind == "blur") {
        win32::ReleaseAllKeys();  // keys let go outside the page are never reported up
    } else if (kind == "menu") {
        ServeMenu(engine, browser, frame, report);
    } else if (kind == "drag") {
        ServeDrag(engine, browser, report);
    }
    return true;
}

}  // namespace chromium_engine::DocumentScript
