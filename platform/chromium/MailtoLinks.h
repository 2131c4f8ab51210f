#pragma once
// mailto: links. Chromium never pauses a navigation to a mailto: address (nothing of it goes
// to the network, so the Fetch domain never sees it) and hands it to the desktop's opener
// itself, so the client's request handler (OnBeforeBrowse) would never hear of it. A script in
// an isolated world of every document of the station's browsers, out of the pages' reach, takes
// a click on a mailto: link that the page left alone: the link's navigation is held back, and
// when a person made the click (a real click, or the one page's click that follows a person's
// input, as a button that clicks a link) the address goes through a binding of that world to
// OnBeforeBrowse on the UI thread, as the built-in engine delivers it. A navigation the handler
// lets go is started again in the frame; a page's click without a person is dropped. (A script
// that sets a mailto: address as the location is not a link: Chromium still handles that one.)

#include <json/json.h>

#include <string>

#include "cef/CefClient.h"

namespace chromium_engine {

class ChromiumEngine;
class ChromiumBrowser;
class DevToolsPipe;

namespace MailtoLinks {
extern const char kWorld[];    // the isolated world the script runs in
extern const char kBinding[];  // its report, reachable from that world only

// The binding and the script, ahead of the session's documents.
void Install(DevToolsPipe& pipe, const std::string& sessionId);
// A Runtime.bindingCalled of the session (reader thread): true when it is the script's report.
bool Serve(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser, const std::string& sessionId,
           const Json::Value& params);
}  // namespace MailtoLinks

}  // namespace chromium_engine
