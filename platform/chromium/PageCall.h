#pragma once
// Page functions over Chromium: the script that binds them in a web-application document, and
// serving one call. A call is a synchronous POST of the arguments (a JSON array) to
// https://<app host>/__wardmere__/call/<name>, carrying its document's context token; its body
// runs on the engine's renderer thread and the answer is {"value": ...} or {"exception": "..."}.
// While a call is served the page's thread waits: nothing here waits on the page, and script
// for the page raised meanwhile is sent after the answer.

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

bool IsCall(const std::string& url);
// The binding script for these function names (names that are not plain identifiers are left out).
std::string Script(const std::vector<std::string>& names, const std::string& token);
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
}  // namespace chromium_engine::PageCall
