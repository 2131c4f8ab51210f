/*
 * Puts a native V8 handler in the page's place as an event listener and keeps a record of each
 * call it gets. The constructor wraps the handler in a script function inside the frame's context
 * and hands it to EventHandlerImpl. From then on Execute appends to a mutex-guarded vector, which
 * Events copies and WaitFor polls while UI work is pumped.
 */
#include "Kestwin/PageEventRecorder.h"

#include <json/json.h>

#include <mutex>

#include "Kestwin/EventHandler.h"
#include "cef/EngineTestSurface.h"

class PageEventRecorder::Listener : public CefV8Handler {
public:
    bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
                 CefRefPtr<CefV8Value>& retval, CefString&) override {
        PageEvent event;
        if (!arguments.empty()) event.path = arguments[0]->GetStringValue();
        if (arguments.size() > 1) {
            Json::StreamWriterBuilder builder;
            builder["indentation"] = "";
            event.hasValue = true;
            event.json = Json::writeString(builder, ToJson(arguments[1]));
        }
        {
            // The value is already JSON text here, so the lock is held for the append alone.
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(std::move(event));
        }
        retval = CefV8Value::CreateUndefined();
        return true;
    }
    std::mutex mutex;
    std::vector<PageEvent> events;
    IMPLEMENT_REFCOUNTING(Listener);
};

PageEventRecorder::PageEventRecorder(CefRefPtr<CefFrame> frame) : m_listener(new Listener()) {
    bool added = false;
    auto listener = m_listener;
    // The lambda writes added by reference, so it must have run by the time RunInContext returns.
    const bool ran =
        cef_engine::TestSurface::RunInContext(frame, [&added, listener](CefRefPtr<CefV8Context>) {
            added = EventHandlerImpl::AddListener(
                CefV8Value::CreateFunction("pageEventListener", listener));
        });
    m_listening = ran && added;
}

PageEventRecorder::~PageEventRecorder() = default;

std::vector<PageEvent> PageEventRecorder::Events() {
    std::lock_guard<std::mutex> lock(m_listener->mutex);
    return m_listener->events;
}

bool PageEventRecorder::WaitFor(size_t count, std::chrono::milliseconds timeout) {
    return cef_engine::TestSurface::PumpUntil([this, count] { return Events().size() >= count; },
                                              timeout);
}

Json::Value PageEventRecorder::ToJson(CefRefPtr<CefV8Value> value) {
    if (!value || value->IsUndefined() || value->IsNull() || value->IsFunction())
        return Json::Value();
    if (value->IsBool()) return Json::Value(value->GetBoolValue());
    // The first matching test decides, so the integer tests stand before the double one.
    if (value->IsInt()) return Json::Value(value->GetIntValue());
    if (value->IsUInt()) return Json::Value(value->GetUIntValue());
    if (value->IsDouble()) return Json::Value(value->GetDoubleValue());
    if (value->IsString()) return Json::Value(value->GetStringValue().ToString());
    if (value->IsArray()) {
        Json::Value array(Json::arrayValue);
        // Elements that have no JSON form still fill their slot: [1, undefined, {a: true}] becomes
        // [1,null,{"a":true}].
        for (int i = 0; i < value->GetArrayLength(); ++i) array.append(ToJson(value->GetValue(i)));
        return array;
    }
    // Whatever matched no test above is read as an object; one without keys gives {}.
    Json::Value object(Json::objectValue);
    std::vector<CefString> keys;
    value->GetKeys(keys);
    for (auto& key : keys) object[key.ToString()] = ToJson(value->GetValue(key));
    return object;
}
