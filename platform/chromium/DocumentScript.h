#pragma once
// Keys, the context menu, drags, links opened in a new tab or window and the person's activity in
// the documents of the station's browsers. Chromium's DevTools protocol has no callbacks for these
// that a client can answer, so a script installed in every document before the page's own scripts
// takes the events first: it applies the client handler's answers at once (a page's event cannot
// wait for the station) and reports each event through a one-way binding, which delivers it to the
// same handler methods the engine layer names (OnPreKeyEvent/OnKeyEvent, OnBeforeContextMenu,
// OnDragEnter, OnOpenURLFromTab). A link click that would open a new tab or window waits for its
// handler's answer instead: its default is held back, and the tab opens only if the handler
// allows it.
//
// The script and its binding live in an isolated world of their own (kWorld): the page's scripts,
// and those of the frames it holds, share the document's events with it but cannot see the binding
// or the script's state. Only trusted events (a person's, or the engine's input) are reported
// (a link a page's script clicks for a new tab opens nothing and is never reported),
// and keys, menus, drags and activity count only from the station's own documents (the https
// origins it serves): a frame of another site holds no key of the station. A drag that starts
// inside the document is the page's own and is never refused; drags from outside go to
// OnDragEnter. The person's input (keys, pointer, wheel, touch) is the station's activity
// (win32::NoteUserInput), reported once in a few seconds at most. What is logged of the reports
// is a line now and then, never a line each: they are page-caused lines (Anvelle/PageLog.h).
//
// The answers the script applies are the handler's own, asked once per client when its first
// browser is made (Learn): for every key code, for the standard menus of a page, an editable
// field and a selection, and for a file dragged in. Chromium's own context menu is never shown
// (it offers more than the handler allows, and cannot be edited from here): the commands the
// handler leaves that a page can carry out (reload, print, the editing commands) are offered
// in a small menu of the script's own; a menu the handler leaves empty shows nothing.
//
// A second script, in the page's own world and without a binding, reads a Blob body that the page
// uploads to the movie scheme into memory before it goes (Chromium hands a paused request's body
// over only when it is held in memory) and keeps the movie uploads of a document in the order the
// page made them.

#include <string>

#include <json/json.h>

#include "cef/CefClient.h"
#include "chromium/ExecutionContexts.h"

namespace chromium_engine {

class ChromiumEngine;
class ChromiumBrowser;
class ChromiumFrame;
class DevToolsPipe;

namespace DocumentScript {
extern const char kBinding[];  // the binding the script reports through
extern const char kWorld[];    // the isolated world the script and its binding live in

// Asks the client's handlers for the answers its documents apply (UI thread). Once per client.
void Learn(CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client);
// Lets go of every client and its answers: the engine's end, so no client outlives the engine
// in a process-wide table (its handlers end before the program's statics do).
void ForgetAll();
// The script of the station's world for the documents of the client's browsers, with the answers
// learned for it.
std::string For(CefRefPtr<CefClient> client);
// Installs the binding and both scripts in a target's session, ahead of its documents.
void Install(DevToolsPipe& pipe, const std::string& sessionId, CefRefPtr<CefClient> client);
// A document of the station's own: one the station serves (an https origin of its registered
// hosts), as for page functions. Chromium's word on the context's origin, when it gives one,
// must agree with the frame's address.
bool IsStationDocument(ChromiumEngine* engine, const CallingContext& caller,
                       CefRefPtr<ChromiumFrame> frame);
// A Runtime.bindingCalled of the session (reader thread): true when it names the script's binding;
// a report from the station's world then goes to the browser's client handler on the UI thread.
bool Serve(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser, const std::string& sessionId,
           const Json::Value& params);
}  // namespace DocumentScript

}  // namespace chromium_engine
