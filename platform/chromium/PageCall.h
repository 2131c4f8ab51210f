#pragma once
// Page functions over Chromium: the script that binds them in a web-application document, and
// serving one call. A call is a synchronous POST of the arguments (a JSON array) to
// https://<app host>/__wardmere__/call/<name>, carrying its document's context token; its body
// runs on the engine's renderer thread and the answer is {"value": ...} or {"exception": "..."}.
// While a call is served the page's thread waits: nothing here waits on the page, and script
// for the page raised meanwhile is sent after the answer.
//
// A one-way function (cef_engine::OneWayFunctions) does not wait: the page hands the call to the
// binding kBinding ({"t": token, "f": name, "a": arguments}) and goes on; Chromium reports it with
// the calling script context's id, from which the frame and origin are taken. A waiting function
// goes the same way with a call number when the document is cross-origin isolated, and watches
// an answer slot in shared memory (WaitingCalls.h); it falls back to the request, carrying the
// number in kCallHeader, when the answer is late or too large.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "cef/CefV8.h"

namespace chromium_engine {

class ChromiumEngine;
class ChromiumBrowser;
class ChromiumFrame;
class Responder;

namespace PageCall {
extern const char kPath[];          // "/__wardmere__/call/"
extern const char kTokenHeader[];   // the header carrying the context token
extern const char kCallbackName[];  // the page's entry for calling back a function it passed
extern const char kBinding[];       // the binding one-way and waiting calls go through
extern const char kCallHeader[];    // a waiting call's number, when it falls back to the request

// A document's answer slot: its id names the document's slot worker; empty: no slot, every
// waiting call is a request. budget: how long the page watches the slot before it asks again.
struct Slot {
    std::string id;
    std::chrono::milliseconds budget{50};
};

bool IsCall(const std::string& url);
// The binding script for these function names (names that are not plain identifiers are left
// out). oneWay: the names that go through the binding when the document has it, each with the
// value the page gets at once (JSON text; empty: undefined).
std::string Script(const std::vector<std::string>& names, const std::string& token,
                   const std::map<std::string, std::string>& oneWay = {}, const Slot& slot = {});
// Script values to JSON and back; functions and undefined become null inside containers. A
// function the page passed ({"$wmFunction": n}) becomes a function that calls it back in
// frame (without a frame it stays an object).
Json::Value ToJson(CefRefPtr<CefV8Value> value, int depth = 0);
CefRefPtr<CefV8Value> FromJson(const Json::Value& value, CefRefPtr<ChromiumFrame> frame = nullptr);
}  // namespace PageCall

}  // namespace chromium_engine

namespace chromium_engine::PageCall {
// A web-application document is made cross-origin isolated (for its answer slot) without asking
// the frames it holds to opt in, unless its own headers already set an isolation policy.
void IsolateDocument(ChromiumEngine* engine,
                     std::vector<std::pair<std::string, std::string>>& headers);
// Serves one call (IO thread): the token must name a live context of the requesting frame.
void Serve(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
           CefRefPtr<ChromiumFrame> frame, const Json::Value& request,
           std::unique_ptr<Responder> responder);
// Serves one Runtime.bindingCalled of the session (reader thread, so the calls of one frame
// keep their order): its body runs on the renderer thread; a one-way call's answer goes nowhere,
// a waiting call's into the document's slot.
void ServeBinding(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                  const std::string& sessionId, const Json::Value& params);
// A worker Chromium attached (reader thread): a slot worker of a document is kept and greeted.
// False when it is not one; it runs on either way.
bool AdoptSlotWorker(ChromiumEngine* engine, const Json::Value& params,
                     const std::string& parentSession);
}  // namespace chromium_engine::PageCall
