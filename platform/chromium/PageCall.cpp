// Page functions over Chromium: binding script and call serving.

#include "chromium/PageCall.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <strings.h>

#include "Anvelle/Logger.h"
#include "Anvelle/QXHBase64.h"
#include "cef/EngineUrl.h"
#include "cef/LaterRunFunctions.h"
#include "cef/OneWayFunctions.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/ExecutionContexts.h"
#include "chromium/JsonText.h"
#include "chromium/RendererMemory.h"
#include "chromium/Responder.h"
#include "chromium/WaitingCalls.h"
#include "os/LoggableUrl.h"

namespace chromium_engine::PageCall {

const char kPath[] = "/__wardmere__/call/";
const char kTokenHeader[] = "X-Wardmere-Context";
const char kCallbackName[] = "__wardmereCallback";
const char kBinding[] = "__wardmereSend";
const char kCallHeader[] = "X-Wardmere-Call";

namespace {
constexpr int kMaxDepth = 64;

bool IsIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$'; });
}

std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

std::string HeaderOf(const Json::Value& headers, const std::string& wanted) {
    for (const auto& name : headers.getMemberNames()) {
        if (name.size() != wanted.size()) continue;
        if (std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return headers[name].asString();
    }
    return {};
}

void Answer(Responder& responder, int status, const Json::Value& body) {
    responder.Fulfill(
        status,
        {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}},
        Compact(body));
}
}  // namespace

bool IsCall(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    const auto slash = url.find('/', colon + 3);
    return slash != std::string::npos && url.compare(slash, sizeof kPath - 1, kPath) == 0;
}

std::string Script(const std::vector<std::string>& names, const std::string& token,
                   const std::map<std::string, std::string>& oneWay, const Slot& slot) {
    Json::Value list(Json::arrayValue);
    for (auto& name : names)
        if (IsIdentifier(name)) list.append(name);
    if (list.empty()) return {};
    // name -> [value] (an empty list: undefined) for each one-way function.
    Json::Value sent(Json::objectValue);
    for (auto& [name, text] : oneWay) {
        Json::Value value, holder(Json::arrayValue);
        if (!text.empty() && ParseJson(text, value)) holder.append(value);
        sent[name] = holder;
    }
    const std::string slotBytes = std::to_string(WaitingCalls::kSlotBytes);
    // The slot worker: it gets the slot's memory from the document and writes what the station
    // hands it. The slot is ready (word 1) once the worker has the memory, the station has
    // greeted it and it holds the lock the document named, in any order: only then does the
    // station know where to write. The lock goes with the worker, however it ends; the document
    // learns of that end from its own request for the lock (below).
    const std::string worker =
        "var s=null,u=null,o=!!self.__wmStation,h=false;"
        "function r(){if(s&&o&&h)Atomics.store(s,1,1);}"
        "self.__wmOn=function(){o=true;r();};"
        // e.data: [the slot's memory, the lock's name (empty: no locks here)].
        "onmessage=function(e){s=new Int32Array(e.data[0],0,3);u=new Uint8Array(e.data[0],12);"
        "onmessage=null;if(e.data[1]&&self.navigator&&navigator.locks)"
        "navigator.locks.request(e.data[1],function(){h=true;r();"
        "return new Promise(function(){});});else{h=true;r();}};"
        // Word 2: the answer's length, or -1 when it does not fit; word 0: its call, last.
        // (Chromium's encoder does not write into shared memory: the bytes are copied.)
        "self.__wmPut=function(i,t){if(!s)return;var n=-1;if(t!==null){var b=new "
        "TextEncoder().encode(t);if(b.length<=u.length){u.set(b);n=b.length;}}"
        "Atomics.store(s,2,n);Atomics.store(s,0,i);};";
    return "(function(){var b=[],t=" + Compact(token) + ",n=" + Compact(list) +
           ",w=" + Compact(sent) +
           ",s=null,q=null,k=0;function l(a){var r=[];for(var i=0;i<a.length;i++)r.push(a[i]===undefined?null:a[i]);return r;}"
           // A function passed to the station stays here; the station calls it back by number.
           "function j(v){return JSON.stringify(v,function(k,v){return typeof v==='function'?{$wmFunction:b.push(v)-1}:v;});}"
           "function p(x){var r=JSON.parse(x);if('exception' in r)throw new Error(r.exception);return r.value;}"
           // The synchronous request; i: the call's number when it first went to the slot.
           "function c(f,a,i){var x=new XMLHttpRequest();x.open('POST','" +
           std::string(kPath) + "'+f,false);x.setRequestHeader('" + kTokenHeader +
           "',t);if(i)x.setRequestHeader('" + kCallHeader +
           "',String(i));x.setRequestHeader('Content-Type','application/json');x.send(j(l(a)));"
           "if(x.status!==200)throw new Error(f+': the station did not answer ('+x.status+')');"
           "return p(x.responseText);}"
           // The binding is taken off the window at its first use (Chromium may install it
           // after this script has run).
           "function g(){if(!s&&typeof window." +
           std::string(kBinding) + "==='function'){s=window." + kBinding + ";delete window." +
           kBinding +
           ";}return s;}"
           "function o(f,a){if(!g())return c(f,a,0);s(j({t:t,f:f,a:l(a)}));return w[f][0];}"
           // A waiting call watches the slot (the page's thread may not sleep on it) until its
           // answer is there or the budget is spent, then asks by request.
           "function v(f,a){if(!q||Atomics.load(q.s,1)!==1||!g())return c(f,a,0);"
           // Ready, the worker holds its lock: the document's request for it is granted when the
           // worker has ended, and from then on every waiting call goes straight to the request
           // instead of waiting out the budget on a slot nobody writes.
           "if(!q.d){q.d=1;if(q.n)navigator.locks.request(q.n,function(){q=null;}).catch(function(){});}"
           "var i=++k,e=performance.now()+" +
           std::to_string(slot.budget.count()) +
           ",m;s(j({t:t,f:f,a:l(a),c:i}));"
           "while((m=Atomics.load(q.s,0))!==i&&performance.now()<e);"
           "if(m===i){var z=Atomics.load(q.s,2);if(z>=0){var y=new Uint8Array(z);"
           "y.set(q.u.subarray(0,z));return p(new TextDecoder().decode(y));}}"
           "return c(f,a,i);}"
           // Shared memory needs a cross-origin isolated document; without it every waiting
           // call is a request.
           "if(" +
           Compact(slot.id) +
           "&&self.crossOriginIsolated&&typeof SharedArrayBuffer==='function'){try{"
           "var h=new SharedArrayBuffer(12+" +
           slotBytes + "),r=new Worker(URL.createObjectURL(new Blob([" + Compact(worker) +
           "],{type:'text/javascript'})),{name:" +
           Compact(std::string(WaitingCalls::kWorkerPrefix) + slot.id) +
           // The lock's name is the document's own: it tells nothing of the slot.
           "});var y=navigator.locks&&self.crypto&&crypto.randomUUID?'wardmere-slot-lock:'+"
           "crypto.randomUUID():'';r.postMessage([h,y]);"
           "q={s:new Int32Array(h,0,3),u:new Uint8Array(h,12),n:y};}"
           "catch(x){q=null;}}"
           "n.forEach(function(f){var d=Object.prototype.hasOwnProperty.call(w,f)?"
           "function(){return o(f,arguments);}:function(){return v(f,arguments);};"
           "Object.defineProperty(window,f,{value:d,configurable:false,writable:false,enumerable:false});});"
           "Object.defineProperty(window,'" +
           std::string(kCallbackName) +
           "',{value:function(i,a){var f=b[i];if(!f)return false;f.apply(null,a);return true;},"
           "configurable:false,writable:false,"
           "enumerable:false});"
           "if(document.currentScript)document.currentScript.remove();})();";
}

Json::Value ToJson(CefRefPtr<CefV8Value> value, int depth) {
    if (!value || depth > kMaxDepth || value->IsUndefined() || value->IsNull() ||
        value->IsFunction())
        return Json::Value();
    if (value->IsBool()) return value->GetBoolValue();
    if (value->IsInt()) return value->GetIntValue();
    if (value->IsUInt()) return value->GetUIntValue();
    if (value->IsDouble()) {
        const double d = value->GetDoubleValue();
        return std::isfinite(d) ? Json::Value(d) : Json::Value();
    }
    if (value->IsString()) return value->GetStringValue().ToString();
    if (value->IsArray()) {
        Json::Value out(Json::arrayValue);
        for (int i = 0; i < value->GetArrayLength(); ++i)
            out.append(ToJson(value->GetValue(i), depth + 1));
        return out;
    }
    Json::Value out(Json::objectValue);
    std::vector<CefString> keys;
    value->GetKeys(keys);
    for (auto& key : keys) out[key.ToString()] = ToJson(value->GetValue(key), depth + 1);
    return out;
}

namespace {
// A page function the page passed to the station: calling it runs it in its page, without
// waiting (queued while a call of the page is being served).
class PageCallback : public CefV8Handler, public cef_engine::LaterRunFunctions {
public:
    PageCallback(CefRefPtr<ChromiumFrame> frame, int id) : m_frame(frame), m_id(id) {}
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString&) override {
        m_frame->ExecuteJavaScript(Call(arguments), "", 0);
        retval = CefV8Value::CreateUndefined();
        return true;
    }
    // The page's callback answers true once its function has run.
    void RunThenTell(const CefV8ValueList& arguments, std::function<void(bool)> ran) override {
        m_frame->ExecuteJavaScriptThen(
            Call(arguments), [ran](const Json::Value& result, bool threw) {
                ran(!threw && result["value"].isBool() && result["value"].asBool());
            });
    }

private:
    std::string Call(const CefV8ValueList& arguments) const {
        Json::Value list(Json::arrayValue);
        for (auto& argument : arguments) list.append(ToJson(argument));
        return std::string(kCallbackName) + "(" + std::to_string(m_id) + "," + Compact(list) + ")";
    }

    CefRefPtr<ChromiumFrame> m_frame;
    const int m_id;
    IMPLEMENT_REFCOUNTING(PageCallback);
};
}  // namespace

CefRefPtr<CefV8Value> FromJson(const Json::Value& value, CefRefPtr<ChromiumFrame> frame) {
    if (frame && value.isObject() && value.size() == 1 && value.isMember("$wmFunction") &&
        value["$wmFunction"].isInt())
        return CefV8Value::CreateFunction("pageCallback",
                                          new PageCallback(frame, value["$wmFunction"].asInt()));
    switch (value.type()) {
        case Json::nullValue:
            return CefV8Value::CreateNull();
        case Json::booleanValue:
            return CefV8Value::CreateBool(value.asBool());
        case Json::intValue:
        case Json::uintValue:
            if (value.isInt()) return CefV8Value::CreateInt(value.asInt());
            if (value.isUInt()) return CefV8Value::CreateUInt(value.asUInt());
            return CefV8Value::CreateDouble(value.asDouble());
        case Json::realValue: {
            const double d = value.asDouble();
            if (std::floor(d) == d && d >= INT32_MIN && d <= INT32_MAX)
                return CefV8Value::CreateInt(static_cast<int32_t>(d));
            return CefV8Value::CreateDouble(d);
        }
        case Json::stringValue:
            return CefV8Value::CreateString(value.asString());
        case Json::arrayValue: {
            auto out = CefV8Value::CreateArray(static_cast<int>(value.size()));
            for (Json::ArrayIndex i = 0; i < value.size(); ++i)
                out->SetValue(static_cast<int>(i), FromJson(value[i], frame));
            return out;
        }
        case Json::objectValue: {
            auto out = CefV8Value::CreateObject(nullptr, nullptr);
            for (const auto& key : value.getMemberNames())
                out->SetValue(key, FromJson(value[key], frame), V8_PROPERTY_ATTRIBUTE_NONE);
            return out;
        }
    }
    return CefV8Value::CreateUndefined();
}

namespace {
// Runs the page function in the document's context (renderer thread): {"value": ...} or
// {"exception": "..."}. A one-way call runs only a function that is one-way.
Json::Value Run(CefRefPtr<ChromiumContext> context, CefRefPtr<ChromiumFrame> frame,
                const std::string& name, const Json::Value& arguments, bool oneWay) {
    Json::Value body(Json::objectValue);
    if (!context->Enter()) {
        body["exception"] = name + ": the document has gone";
        return body;
    }
    CefRefPtr<CefV8Value> function = context->GetGlobal()->GetValue(name);
    std::string immediate;
    auto* kinds =
        function && function->IsFunction()
            ? dynamic_cast<cef_engine::OneWayFunctions*>(function->GetFunctionHandler().get())
            : nullptr;
    if (!function || !function->IsFunction()) {
        body["exception"] = name + " is not a page function";
    } else if (oneWay && !(kinds && kinds->IsOneWay(name, immediate))) {
        body["exception"] = name + " is not a one-way page function";
    } else {
        // A body that throws is answered all the same, and the context is left as it was
        // entered: an exception past here would leave the page waiting for an answer.
        try {
            CefV8ValueList list;
            for (const auto& argument : arguments) list.push_back(FromJson(argument, frame));
            const auto memory = RendererMemory::ForBody(frame);  // the body runs "in" the renderer
            CefRefPtr<CefV8Value> result = function->ExecuteFunction(context->GetGlobal(), list);
            if (!result) {
                auto exception = function->GetException();
                body["exception"] =
                    exception ? exception->GetMessage().ToString() : name + " failed";
                function->ClearException();
            } else if (!result->IsUndefined()) {
                body["value"] = ToJson(result);
            }
        } catch (const std::exception& e) {
            QX_LOG("ERROR: page function %s failed: %s", name.c_str(), e.what());
            body = Json::Value(Json::objectValue);
            body["exception"] = name + " failed: " + e.what();
        } catch (...) {
            QX_LOG("ERROR: page function %s failed with an unknown exception.", name.c_str());
            body = Json::Value(Json::objectValue);
            body["exception"] = name + " failed";
        }
    }
    context->Exit();
    return body;
}

// One run of a waiting call, ended once: by its body's answer, or by the engine's answer bound
// when the body has not answered in time (its later answer is then dropped). The end answers
// the run's callers and ends the browser's sync call, so script for the page flows again.
class WaitingRun {
public:
    using Answer = std::function<void(const Json::Value& body)>;

    static std::function<void(const Json::Value&)> Start(ChromiumEngine* engine,
                                                         CefRefPtr<ChromiumBrowser> browser,
                                                         const std::string& name, Answer answer) {
        auto run = std::make_shared<WaitingRun>(browser, std::move(answer));
        browser->BeginSyncCall();
        const auto bound = engine->Options().answerBound;
        engine->Post(
            TID_IO,
            [engine, run, name, bound] {
                if (run->m_ended) return;
                engine->Log("ERROR: page function " + name + " gave no answer within " +
                            std::to_string(bound.count()) + " ms: its call fails.");
                Json::Value body;
                body["exception"] = name + ": the station gave no answer in time";
                run->End(body);
            },
            bound);
        return [run](const Json::Value& body) { run->End(body); };
    }

    WaitingRun(CefRefPtr<ChromiumBrowser> browser, Answer answer)
        : m_browser(browser), m_answer(std::move(answer)) {}

private:
    void End(const Json::Value& body) {
        if (m_ended.exchange(true)) return;
        m_answer(body);
        m_browser->EndSyncCall();
        // The bound's task holds the run until it is due: it need not hold the browser and the
        // request too.
        m_answer = nullptr;
        m_browser = nullptr;
    }

    CefRefPtr<ChromiumBrowser> m_browser;
    Answer m_answer;
    std::atomic<bool> m_ended{false};  // the one End that wins touches the two above
};
}  // namespace

namespace {
// Hands a waiting call's answer to the document's slot worker; null: it does not fit.
void WriteSlot(ChromiumEngine* engine, const std::string& worker, int64_t id,
               const Json::Value& body) {
    const std::string text = Compact(body);
    Json::Value params;
    params["expression"] =
        "__wmPut(" + std::to_string(id) + "," +
        (text.size() <= WaitingCalls::kSlotBytes ? Compact(Json::Value(text)) : "null") + ")";
    engine->Pipe().Send("Runtime.evaluate", params, worker);
}

// Runs waiting call `id` of the context's document once; its answer goes to the requests
// waiting for it, else into the slot through `worker` (empty: none).
void RunWaiting(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                CefRefPtr<ChromiumFrame> frame, CefRefPtr<ChromiumContext> context,
                const std::string& name, const Json::Value& arguments, int64_t id,
                const std::string& worker) {
    const std::string token = context->Token();
    auto finish = WaitingRun::Start(
        engine, browser, name, [engine, token, id, worker](const Json::Value& body) {
            bool toSlot = false;
            for (auto& reply : engine->Waiting().Finish(token, id, body, toSlot)) reply(body);
            if (toSlot && !worker.empty()) WriteSlot(engine, worker, id, body);
        });
    if (!engine->Post(TID_RENDERER, [finish, context, frame, name, arguments] {
            finish(Run(context, frame, name, arguments, false));
        })) {
        Json::Value body;
        body["exception"] = name + ": the engine is stopping";
        finish(body);
    }
}

// A waiting call's number from its header: 0 when there is none or it is not one.
int64_t CallNumber(const std::string& text) {
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 0;
    return std::stoll(text);
}
}  // namespace

void Serve(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
           CefRefPtr<ChromiumFrame> frame, const Json::Value& request,
           std::unique_ptr<Responder> responder) {
    const std::string url = request["url"].asString();
    const std::string method = request.get("method", "GET").asString();
    auto refuse = [&](int status, const std::string& why) {
        engine->Log("WARNING: page-function call refused (" + why + "): " + os::LoggableUrl(url));
        Json::Value body;
        body["exception"] = why;
        Answer(*responder, status, body);
    };
    if (method != "POST") {
        // A preflight comes only from another origin: no page functions there.
        refuse(method == "OPTIONS" ? 403 : 405,
               "only a POST from the page's own document may call");
        return;
    }
    std::string name = url.substr(url.find(kPath) + sizeof kPath - 1);
    name = name.substr(0, name.find_first_of("?#"));
    auto context = engine->ContextByToken(HeaderOf(request["headers"], kTokenHeader));
    if (!context || !context->IsValid() || !frame || !context->GetFrame() ||
        context->GetFrame()->GetIdentifier().ToString() != frame->Id()) {
        refuse(403, "the calling frame has no page functions");
        return;
    }
    const std::string origin = HeaderOf(request["headers"], "Origin");
    if (!origin.empty() && origin != cef_engine::OriginOf(frame->GetURL())) {
        refuse(403, "the call comes from another origin (" + origin + ", frame at " +
                        frame->GetURL().ToString() + ")");
        return;
    }
    if (!IsIdentifier(name)) {
        refuse(404, "no such page function");
        return;
    }
    std::string bytes;
    for (const auto& entry : request["postDataEntries"]) {
        std::string part;
        if (!QXHBase64::Base64Decode(entry.get("bytes", "").asString(), part)) {
            refuse(400, "unreadable arguments");
            return;
        }
        bytes += part;
    }
    Json::Value arguments;
    if (!bytes.empty() && (!ParseJson(bytes, arguments) || !arguments.isArray())) {
        refuse(400, "unreadable arguments");
        return;
    }
    if (const int64_t id = CallNumber(HeaderOf(request["headers"], kCallHeader))) {
        // The page gave up watching the slot for this call: it is answered from the call's one
        // run, whichever way that run began.
        std::shared_ptr<Responder> answer(std::move(responder));
        Json::Value stored;
        auto reply = [answer](const Json::Value& body) { Answer(*answer, 200, body); };
        switch (engine->Waiting().ClaimFromRequest(context->Token(), id, reply, stored)) {
            case WaitingCalls::FromRequest::kAnswered:
                Answer(*answer, 200, stored);
                return;
            case WaitingCalls::FromRequest::kParked:
                return;
            case WaitingCalls::FromRequest::kRun:
                RunWaiting(engine, browser, frame, context, name, arguments, id, {});
                return;
            case WaitingCalls::FromRequest::kStale:
                break;
        }
        engine->Log(
            "WARNING: page-function call refused (an older call than the document's "
            "latest): " +
            os::LoggableUrl(url));
        Json::Value body;
        body["exception"] = "an older call than the document's latest";
        Answer(*answer, 409, body);
        return;
    }
    std::shared_ptr<Responder> answer(std::move(responder));
    auto finish = WaitingRun::Start(
        engine, browser, name, [answer](const Json::Value& body) { Answer(*answer, 200, body); });
    const bool posted = engine->Post(TID_RENDERER, [frame, context, name, arguments, finish] {
        finish(Run(context, frame, name, arguments, false));
    });
    if (!posted) {
        Json::Value body;
        body["exception"] = name + ": the engine is stopping";
        finish(body);
    }
}

void ServeBinding(ChromiumEngine* engine, CefRefPtr<ChromiumBrowser> browser,
                  const std::string& sessionId, const Json::Value& params) {
    if (params["name"].asString() != kBinding) return;
    auto refuse = [&](const std::string& why) {
        engine->Log("WARNING: page-function call through the binding refused (" + why + ").");
    };
    // Frame and origin are Chromium's report of the calling context, not the payload's word.
    CallingContext caller;
    if (!engine->Contexts().Find(sessionId, params["executionContextId"].asInt(), caller)) {
        refuse("the calling document is not known");
        return;
    }
    CefRefPtr<ChromiumFrame> frame = browser->FindFrame(caller.frameId);
    std::string scheme, host;
    if (!frame || !cef_engine::SplitUrl(caller.origin + "/", scheme, host) || scheme != "https" ||
        !engine->IsAppHost(host) || caller.origin != cef_engine::OriginOf(frame->GetURL())) {
        refuse("the call comes from another origin (" + caller.origin + ")");
        return;
    }
    const std::string payload = params["payload"].asString();
    Json::Value call;
    if (!ParseJson(payload, call) || !call.isObject() || !call["t"].isString() ||
        !call["f"].isString() || !call["a"].isArray()) {
        refuse("unreadable call");
        return;
    }
    // A call number is a positive 64-bit integer; anything else (2^63, 1e19, 1.5, "7") is
    // refused here, before a conversion could throw.
    if (call.isMember("c") && !(call["c"].isInt64() && call["c"].asInt64() > 0)) {
        refuse("the call number is not a positive 64-bit integer");
        return;
    }
    const std::string name = call["f"].asString();
    auto context = engine->ContextByToken(call["t"].asString());
    if (!context || !context->IsValid() || !context->GetFrame() ||
        context->GetFrame()->GetIdentifier().ToString() != frame->Id()) {
        refuse("the calling frame has no page functions");
        return;
    }
    if (!IsIdentifier(name)) {
        refuse("no such page function");
        return;
    }
    const Json::Value arguments = call["a"];
    if (call.isMember("c")) {
        const int64_t id = call["c"].asInt64();
        // Not claimed: the page's fallback request came first and ran it.
        if (!engine->Waiting().ClaimFromBinding(context->Token(), id)) return;
        RunWaiting(engine, browser, frame, context, name, arguments, id,
                   engine->Waiting().WorkerFor(context->Slot(), frame->Id(), caller.origin));
        return;
    }
    engine->Post(TID_RENDERER, [engine, frame, context, name, arguments] {
        const Json::Value body = Run(context, frame, name, arguments, true);
        if (body.isMember("exception"))
            engine->Log("WARNING: " + name + " (one way): " + body["exception"].asString());
    });
}

void IsolateDocument(ChromiumEngine* engine,
                     std::vector<std::pair<std::string, std::string>>& headers) {
    if (!engine->Options().oneWayBinding || !engine->Options().waitingSlot) return;
    for (auto& [name, value] : headers)
        if (strcasecmp(name.c_str(), "Document-Isolation-Policy") == 0) return;
    headers.emplace_back("Document-Isolation-Policy", "isolate-and-credentialless");
}

bool AdoptSlotWorker(ChromiumEngine* engine, const Json::Value& params,
                     const std::string& parentSession) {
    const Json::Value& info = params["targetInfo"];
    const std::string title = info["title"].asString();
    const std::string prefix = WaitingCalls::kWorkerPrefix;
    if (info["type"].asString() != "worker" || title.rfind(prefix, 0) != 0 ||
        !engine->BrowserBySession(parentSession))
        return false;
    // A blob worker's address carries its document's origin: blob:https://host/<uuid>.
    const std::string url = info["url"].asString();
    if (url.rfind("blob:", 0) != 0) return false;
    const std::string sessionId = params["sessionId"].asString();
    engine->Waiting().WorkerAttached(sessionId, title.substr(prefix.size()),
                                     info["parentFrameId"].asString(),
                                     cef_engine::OriginOf(url.substr(5)));
    engine->Pipe().Send("Runtime.runIfWaitingForDebugger", Json::Value(), sessionId);
    // Known now, the worker may mark the slot ready; whether its script has run yet or not.
    Json::Value greet;
    greet["expression"] = "self.__wmStation=1;if(typeof __wmOn==='function')__wmOn();";
    engine->Pipe().Send("Runtime.evaluate", greet, sessionId);
    return true;
}

}  // namespace chromium_engine::PageCall
