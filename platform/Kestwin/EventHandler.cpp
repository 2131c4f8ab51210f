/*
 * Carries page events from the browser process to a page's listeners, and an optional receipt
 * back. Every event raised on the browser side goes through SendEvent, which packs path, JSON
 * text, frame identifier and receipt number into one process message. In the renderer,
 * OnRendererMessageReceive looks up the listeners that AddListener stored for that frame and runs
 * each in its own script context. If a receipt was asked for, ReceiptOfListeners answers once and
 * OnBrowserMessageReceive passes the result to the waiting callback.
 */
#include "Kestwin/EventHandler.h"

#include <json/json.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Anvelle/Logger.h"
#include "Kestwin/CefSimpleHandler.h"
#include "cef/CefTask.h"
#include "cef/LaterRunFunctions.h"

namespace {
// The context is kept beside the function because an event arrives from outside any script, and
// the context must be entered before the call.
struct Listener {
    CefRefPtr<CefV8Context> context;
    CefRefPtr<CefV8Value> function;
};
// Renderer thread only: listeners by frame identifier.
std::map<std::string, std::vector<Listener>>& Listeners() {
    static std::map<std::string, std::vector<Listener>> listeners;
    return listeners;
}

// Converts recursively, node by node. V8 arrays and objects can only be created inside an entered
// context, so call this between Enter and Exit.
CefRefPtr<CefV8Value> ToV8(const Json::Value& json) {
    switch (json.type()) {
        case Json::nullValue:
            return CefV8Value::CreateNull();
        case Json::booleanValue:
            return CefV8Value::CreateBool(json.asBool());
        case Json::intValue:
            // A JSON integer can be 64 bits wide while CreateInt takes 32: -3000000000 fails isInt
            // and goes over as a double.
            return json.isInt() ? CefV8Value::CreateInt(json.asInt())
                                : CefV8Value::CreateDouble(json.asDouble());
        case Json::uintValue:
            return json.isUInt() ? CefV8Value::CreateUInt(json.asUInt())
                                 : CefV8Value::CreateDouble(json.asDouble());
        case Json::realValue:
            return CefV8Value::CreateDouble(json.asDouble());
        case Json::stringValue:
            return CefV8Value::CreateString(json.asString());
        case Json::arrayValue: {
            auto array = CefV8Value::CreateArray(static_cast<int>(json.size()));
            for (Json::ArrayIndex i = 0; i < json.size(); ++i)
                array->SetValue(static_cast<int>(i), ToV8(json[i]));
            return array;
        }
        case Json::objectValue: {
            auto object = CefV8Value::CreateObject(nullptr, nullptr);
            for (const auto& name : json.getMemberNames())
                object->SetValue(name, ToV8(json[name]), V8_PROPERTY_ATTRIBUTE_NONE);
            return object;
        }
    }
    return CefV8Value::CreateUndefined();
}

// Browser side: who waits for the receipt of each event raised with one.
struct Receipts {
    std::mutex mutex;
    std::map<int, std::function<void(bool)>> waiting;
    // Incremented before use, so the first receipt is 1 and 0 stays free to mean that no receipt
    // is wanted.
    int last = 0;
};
Receipts& TheReceipts() {
    static Receipts receipts;
    return receipts;
}

bool SendEvent(const std::string& path, const std::string* jsonText, CefRefPtr<CefFrame> frame,
               int receipt = 0) {
    if (!frame) {
        CefRefPtr<CefBrowser> primary = GetGlobalPrimaryBrowser();
        frame = primary ? primary->GetMainFrame() : nullptr;
    }
    if (!frame) {
        QX_LOG("WARNING: page event %s not raised: no primary browser.", path.c_str());
        return false;
    }
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(EventHandlerImpl::kPageEventMessage);
    auto args = message->GetArgumentList();
    // Positions 0 to 4 are a contract with OnRendererMessageReceive; change both together.
    args->SetString(0, path);
    // Tells an event without a value from one whose value is JSON null: the second still gives its
    // listeners a second argument.
    args->SetBool(1, jsonText != nullptr);
    args->SetString(2, jsonText ? *jsonText : std::string());
    args->SetString(3, frame->GetIdentifier());
    args->SetInt(4, receipt);
    frame->SendProcessMessage(PID_RENDERER, message);
    return true;
}

void SendReceipt(CefRefPtr<CefFrame> frame, int receipt, bool taken) {
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create(EventHandlerImpl::kPageEventTakenMessage);
    message->GetArgumentList()->SetInt(0, receipt);
    message->GetArgumentList()->SetBool(1, taken);
    frame->SendProcessMessage(PID_BROWSER, message);
}

// Renderer side: tells the browser side once whether a listener took the event: as soon as one
// has run it, or once every listener has failed. Listeners whose page runs them later tell
// from another thread.
class ReceiptOfListeners {
public:
    ReceiptOfListeners(CefRefPtr<CefFrame> frame, int receipt, size_t listeners)
        : m_frame(frame), m_receipt(receipt), m_left(listeners) {}
    // A success answers at once unless an answer already went out; a failure counts m_left down
    // and answers only at 0. With three listeners, three failures take it to 2, 1, 0 and send
    // false. Fail, run, fail sends true at the second call, and the third leaves the count at 1
    // and returns. Each listener must tell just once.
    void Tell(bool ran) {
        if (ran ? m_told.exchange(true) : (--m_left > 0 || m_told.exchange(true))) return;
        SendReceipt(m_frame, m_receipt, ran);
    }

private:
    const CefRefPtr<CefFrame> m_frame;
    const int m_receipt;
    std::atomic<size_t> m_left;
    // The exchange lets a single caller see false, so two listeners that finish together on
    // different threads still send one receipt.
    std::atomic<bool> m_told{false};
};
}  // namespace

namespace EventHandler {
bool InvokeEvent(const std::string& path) {
    return SendEvent(path, nullptr, nullptr);
}

bool InvokeEvent(const std::string& path, const Json::Value& value) {
    return InvokeEvent(path, value, nullptr);
}

bool InvokeEvent(const std::string& path, const Json::Value& value, CefRefPtr<CefFrame> frame) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string text = Json::writeString(builder, value);
    return SendEvent(path, &text, frame);
}

int InvokeEventWithReceipt(const std::string& path, std::function<void(bool taken)> taken) {
    Receipts& receipts = TheReceipts();
    int receipt = 0;
    {
        // The callback is stored before the event goes out, because the answer could arrive before
        // SendEvent returns. It must hold a callable, as OnBrowserMessageReceive calls it without
        // a test.
        std::lock_guard<std::mutex> lock(receipts.mutex);
        receipt = ++receipts.last;
        receipts.waiting[receipt] = std::move(taken);
    }
    if (SendEvent(path, nullptr, nullptr, receipt)) return receipt;
    ForgetReceipt(receipt);
    return 0;
}

void ForgetReceipt(int receipt) {
    std::lock_guard<std::mutex> lock(TheReceipts().mutex);
    TheReceipts().waiting.erase(receipt);
}

bool ForceRendererCrash() {
    CefRefPtr<CefBrowser> primary = GetGlobalPrimaryBrowser();
    CefRefPtr<CefFrame> frame = primary ? primary->GetMainFrame() : nullptr;
    if (!frame) {
        QX_LOG("WARNING: no primary browser whose renderer could crash.");
        return false;
    }
    frame->SendProcessMessage(PID_RENDERER,
                              CefProcessMessage::Create(EventHandlerImpl::kForceCrashMessage));
    return true;
}
}  // namespace EventHandler

namespace EventHandlerImpl {
void OnRendererMessageReceive(CefRefPtr<CefBrowser> browser, cef_process_id_t,
                              CefRefPtr<CefProcessMessage> message) {
    if (!message || message->GetName() != kPageEventMessage) return;
    auto args = message->GetArgumentList();
    const std::string path = args->GetString(0);
    const bool hasValue = args->GetBool(1);
    const std::string jsonText = args->GetString(2);
    const std::string frameId = args->GetString(3);
    Json::Value json;
    if (hasValue) {
        Json::CharReaderBuilder builder;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // Events raised with a receipt carry no value, so leaving here does not keep a caller
        // waiting for an answer.
        if (!reader->parse(jsonText.data(), jsonText.data() + jsonText.size(), &json, &errors)) {
            QX_LOG("ERROR: page event %s carries a value that is not JSON.", path.c_str());
            return;
        }
    }
    const int receiptNumber = args->GetSize() > 4 ? args->GetInt(4) : 0;
    CefRefPtr<CefFrame> frame = browser ? browser->GetFrameByIdentifier(frameId) : nullptr;
    // The main frame serves only as a route for the receipt; listeners are still looked up under
    // the identifier in the message.
    if (!frame && browser) frame = browser->GetMainFrame();
    auto it = Listeners().find(frameId);
    if (it == Listeners().end() || it->second.empty()) {
        QX_LOG("WARNING: page event %s dropped: the page has no event listener.", path.c_str());
        if (receiptNumber && frame) SendReceipt(frame, receiptNumber, false);
        return;
    }
    const auto listeners = it->second;  // a listener may add or remove listeners
    std::shared_ptr<ReceiptOfListeners> receipt;
    if (receiptNumber && frame)
        receipt = std::make_shared<ReceiptOfListeners>(frame, receiptNumber, listeners.size());
    for (const auto& listener : listeners) {
        // A context that is gone counts as a failed listener, so the receipt's count can still
        // reach 0.
        if (!listener.context->IsValid() || !listener.context->Enter()) {
            if (receipt) receipt->Tell(false);
            continue;
        }
        CefV8ValueList call{CefV8Value::CreateString(path)};
        // Built anew for each listener, so a change one of them makes to the object is not seen by
        // the next.
        if (hasValue) call.push_back(ToV8(json));
        // Such a function has no outcome yet when the call returns, so it reports through a
        // callback, whose shared pointer keeps the receipt alive. Without a receipt it goes
        // through ExecuteFunction like the others.
        auto* later = receipt ? dynamic_cast<cef_engine::LaterRunFunctions*>(
                                    listener.function->GetFunctionHandler().get())
                              : nullptr;
        if (later) {
            later->RunThenTell(call, [receipt](bool ran) { receipt->Tell(ran); });
        } else {
            listener.function->ExecuteFunction(nullptr, call);
            const bool threw = listener.function->HasException();
            if (threw)
                QX_LOG("WARNING: a listener of page event %s threw: %s", path.c_str(),
                       listener.function->GetException()->GetMessage().c_str());
            if (receipt) receipt->Tell(!threw);
        }
        listener.context->Exit();
    }
}

bool OnBrowserMessageReceive(CefRefPtr<CefProcessMessage> message) {
    if (!message || message->GetName() != kPageEventTakenMessage) return false;
    auto args = message->GetArgumentList();
    std::function<void(bool)> taken;
    {
        std::lock_guard<std::mutex> lock(TheReceipts().mutex);
        auto waiting = TheReceipts().waiting.find(args->GetInt(0));
        if (waiting == TheReceipts().waiting.end()) return true;  // forgotten: nobody waits
        taken = std::move(waiting->second);
        TheReceipts().waiting.erase(waiting);
    }
    // Called with the mutex released, so the callback can itself use ForgetReceipt or raise
    // another event with a receipt without a deadlock.
    taken(args->GetBool(1));
    return true;
}

bool AddListener(CefRefPtr<CefV8Value> listener) {
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    if (!context || !listener || !listener->IsFunction()) return false;
    CefRefPtr<CefFrame> frame = context->GetFrame();
    if (!frame) return false;
    // Duplicates are not filtered: a function added twice runs twice per event and counts as two
    // listeners.
    Listeners()[frame->GetIdentifier()].push_back({context, listener});
    return true;
}

void RemoveListeners(CefRefPtr<CefV8Context> context) {
    if (!context) return;
    for (auto it = Listeners().begin(); it != Listeners().end();) {
        // IsSame compares the underlying contexts; two wrapper objects can stand for one context,
        // so comparing pointers could miss entries.
        std::erase_if(it->second, [&](const Listener& l) { return l.context->IsSame(context); });
        it = it->second.empty() ? Listeners().erase(it) : std::next(it);
    }
}

size_t ListenerCount(int browserId) {
    size_t count = 0;
    // The hyphen keeps browser 1 from also counting browser 12, since "12-7" does not start with
    // "1-".
    const std::string prefix = std::to_string(browserId) + "-";
    for (auto& [frameId, listeners] : Listeners())
        if (frameId.rfind(prefix, 0) == 0) count += listeners.size();
    return count;
}
}  // namespace EventHandlerImpl
