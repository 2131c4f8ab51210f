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
// the calling script context's id, from which the frame and origin are taken.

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
extern const char kBinding[];       // the binding one-way calls go through

bool IsCall(const std::string& url);
// The binding script for these function names (names that are not plain identifiers are left
// out). oneWay: the names that go through the binding when the document has it, each with the
// value the page gets at once (JSON text; empty: undefined).
std::string Script(const std::vector<std::string>& names, const std::string& token,
                   const std::map<std::string, std::string>& oneWay = {});
// Script values to JSON and back; functions and undefined become null inside containers. A
// function the page passed ({"$wmFunction": n}) becomes a function that calls it back in
// frame (without a frame it stays an object).
Json::Value ToJson(CefRefPtr<CefV8Value> value, int depth = 0);
CefRefPtr<CefV8Value> FromJson(const Json::Value& value, CefRefPtr<ChromiumFrame> frame = nullptr);
}  // namespace PageCall

}  // namespace chromium_engine

namespace chromium_engine::PageCall {
// Serves one call (IO thread): the token must name a live context of the requesting frame.
void Serve(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
           CefRefPtr<ChromiumFrame> frame, const Json::Value& request,
           std::unique_ptr<Responder> responder);
// Serves one Runtime.bindingCalled of the session (reader thread, so the calls of one frame
// keep their order): its body runs on the renderer thread; nothing goes back to the page.
void ServeOneWay(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                 const std::string& sessionId, const Json::Value& params);
}  // namespace chromium_engine::PageCall
