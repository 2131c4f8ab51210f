/*
 * Implements script values as tagged records and tracks which context each thread has entered. The
 * Create functions set the kind and the one field that belongs to it, and the other methods look
 * at the kind before they use a field. Properties live in a list searched by name, array elements
 * in a separate vector. A function call goes from ExecuteFunctionWithContext through Enter to
 * ExecuteFunction, which runs the handler and turns its outcome into a value or a stored
 * exception.
 */
#include "cef/CefV8.h"

#include <algorithm>
#include <limits>

#include "Anvelle/Logger.h"
#include "cef/V8ContextStack.h"

namespace {
// Innermost context last. Each thread has its own stack, so no lock is needed, and an entry keeps
// its context alive until it is popped.
thread_local std::vector<CefRefPtr<CefV8Context>> t_contextStack;
}

namespace cef_engine {
void PushV8Context(CefRefPtr<CefV8Context> context) {
    t_contextStack.push_back(context);
}
// Only the innermost context can be popped. A call out of order returns false and leaves the stack
// alone, so enters and exits have to nest.
bool PopV8Context(CefV8Context* context) {
    if (t_contextStack.empty() || t_contextStack.back().get() != context) return false;
    t_contextStack.pop_back();
    return true;
}
}  // namespace cef_engine

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
    return t_contextStack.empty() ? nullptr : t_contextStack.back();
}
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
    return GetCurrentContext();
}
bool CefV8Context::InContext() {
    return !t_contextStack.empty();
}

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
    return new CefV8Value(Kind::Undefined);
}
CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
    return new CefV8Value(Kind::Null);
}
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
    auto* v = new CefV8Value(Kind::Bool);
    v->m_bool = value;
    return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) {
    auto* v = new CefV8Value(Kind::Int);
    v->m_int = value;
    return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value) {
    auto* v = new CefV8Value(Kind::UInt);
    // m_int has 64 bits, so values above INT32_MAX stay positive and IsInt can tell them apart.
    v->m_int = value;
    return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
    auto* v = new CefV8Value(Kind::Double);
    v->m_double = value;
    return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
    auto* v = new CefV8Value(Kind::String);
    v->m_string = value.ToString();
    return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor> accessor,
                                               CefRefPtr<CefV8Interceptor> interceptor) {
    if (accessor || interceptor) {
        QX_LOG("ERROR: accessors and interceptors are not supported by this engine.");
        return nullptr;
    }
    return new CefV8Value(Kind::Object);
}
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
    auto* v = new CefV8Value(Kind::Array);
    // A negative length gives an empty array. Slots hold undefined values rather than null
    // pointers, so elements can be used without a null check.
    for (int i = 0; i < std::max(0, length); ++i) v->m_array.push_back(CreateUndefined());
    return v;
}
CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
    // ExecuteFunction calls m_handler without checking it, so a function value must not exist
    // without one.
    if (!handler) {
        QX_LOG("ERROR: a function needs a handler (%s).", name.c_str());
        return nullptr;
    }
    auto* v = new CefV8Value(Kind::Function);
    v->m_string = name.ToString();
    v->m_handler = handler;
    return v;
}

bool CefV8Value::IsInt() {
    return m_kind == Kind::Int ||
           (m_kind == Kind::UInt && m_int <= std::numeric_limits<int32_t>::max());
}
bool CefV8Value::IsUInt() {
    return m_kind == Kind::UInt || (m_kind == Kind::Int && m_int >= 0);
}

bool CefV8Value::IsSame(CefRefPtr<CefV8Value> that) {
    if (!that) return false;
    if (that.get() == this) return true;
    // Objects, arrays and functions are the same only by identity, which was tested above; equal
    // contents do not count.
    if (IsObject() || that->IsObject()) return false;
    if (m_kind != that->m_kind) {
        // Numbers of different kinds compare by value, so int 5, uint 5 and double 5.0 are all the
        // same.
        return IsDouble() && that->IsDouble() && GetDoubleValue() == that->GetDoubleValue();
    }
    switch (m_kind) {
        case Kind::Bool:
            return m_bool == that->m_bool;
        case Kind::Int:
        case Kind::UInt:
            return m_int == that->m_int;
        case Kind::Double:
            return m_double == that->m_double;
        case Kind::String:
            return m_string == that->m_string;
        default:
            // Undefined and null carry no content, so an equal kind is enough.
            return true;
    }
}

int32_t CefV8Value::GetIntValue() {
    if (m_kind == Kind::Int || m_kind == Kind::UInt) return static_cast<int32_t>(m_int);
    return 0;
}
uint32_t CefV8Value::GetUIntValue() {
    // A negative int wraps: -1 reads as 4294967295. Ask IsUInt first where that matters.
    if (m_kind == Kind::Int || m_kind == Kind::UInt) return static_cast<uint32_t>(m_int);
    return 0;
}
double CefV8Value::GetDoubleValue() {
    if (m_kind == Kind::Double) return m_double;
    if (m_kind == Kind::Int || m_kind == Kind::UInt) return static_cast<double>(m_int);
    return 0;
}

bool CefV8Value::HasValue(const CefString& key) {
    if (!IsObject()) return false;
    const std::string k = key.ToString();
    return std::any_of(m_properties.begin(), m_properties.end(),
                       [&](auto& p) { return p.first == k; });
}
bool CefV8Value::HasValue(int index) {
    return m_kind == Kind::Array && index >= 0 && index < static_cast<int>(m_array.size());
}
bool CefV8Value::DeleteValue(const CefString& key) {
    if (!IsObject()) return false;
    const std::string k = key.ToString();
    auto it = std::find_if(m_properties.begin(), m_properties.end(),
                           [&](auto& p) { return p.first == k; });
    // Deleting a missing key counts as success; false means a non-object or a DONTDELETE property.
    if (it == m_properties.end()) return true;
    if (it->second.attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE) return false;
    m_properties.erase(it);
    return true;
}
bool CefV8Value::DeleteValue(int index) {
    if (!HasValue(index)) return false;
    // The slot stays and becomes undefined, so the length and the later indexes do not shift.
    m_array[static_cast<size_t>(index)] = CreateUndefined();
    return true;
}
CefRefPtr<CefV8Value> CefV8Value::GetValue(const CefString& key) {
    if (!IsObject()) return nullptr;
    const std::string k = key.ToString();
    for (auto& p : m_properties)
        if (p.first == k) return p.second.value;
    // A missing key gives an undefined value, while a null pointer means this is no object at all.
    return CreateUndefined();
}
CefRefPtr<CefV8Value> CefV8Value::GetValue(int index) {
    if (m_kind != Kind::Array) return nullptr;
    if (index < 0 || index >= static_cast<int>(m_array.size())) return CreateUndefined();
    return m_array[static_cast<size_t>(index)];
}
bool CefV8Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                          CefV8PropertyAttribute attribute) {
    if (!IsObject() || !value) return false;
    const std::string k = key.ToString();
    for (auto& p : m_properties) {
        if (p.first != k) continue;
        if (p.second.attribute & V8_PROPERTY_ATTRIBUTE_READONLY) return false;
        // Replaces the attributes along with the value, but the property keeps its place in the
        // key order.
        p.second = {value, attribute};
        return true;
    }
    m_properties.push_back({k, {value, attribute}});
    return true;
}
bool CefV8Value::SetValue(int index, CefRefPtr<CefV8Value> value) {
    if (m_kind != Kind::Array || !value || index < 0) return false;
    while (static_cast<int>(m_array.size()) <= index) m_array.push_back(CreateUndefined());
    // The loop above has grown the array as far as needed. Setting index 5 in an array of 2 adds
    // four undefined slots, and the last of them is replaced here, for a length of 6.
    m_array[static_cast<size_t>(index)] = value;
    return true;
}
bool CefV8Value::GetKeys(std::vector<CefString>& keys) {
    keys.clear();
    if (!IsObject()) return false;
    // Array indexes come first, as text, followed by the named properties.
    if (m_kind == Kind::Array)
        for (size_t i = 0; i < m_array.size(); ++i) keys.emplace_back(std::to_string(i));
    for (auto& p : m_properties)
        if (!(p.second.attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM)) keys.emplace_back(p.first);
    return true;
}
bool CefV8Value::SetUserData(CefRefPtr<CefBaseRefCounted> data) {
    if (!IsObject()) return false;
    m_userData = data;
    return true;
}

CefRefPtr<CefV8Value> CefV8Value::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                  const CefV8ValueList& arguments) {
    if (m_kind != Kind::Function) return nullptr;
    // Cleared before the call so that HasException speaks of this call and not an earlier one.
    m_lastException = nullptr;
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    const bool handled = m_handler->Execute(m_string, object, arguments, retval, exception);
    // The exception text decides before anything else: if it is set, the handler's return value
    // and retval are dropped. An empty text counts as no exception.
    if (!exception.empty()) {
        m_lastException = new CefV8Exception(exception.ToString());
        return nullptr;
    }
    if (!handled || !retval) return CreateUndefined();
    return retval;
}

CefRefPtr<CefV8Value> CefV8Value::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                             CefRefPtr<CefV8Value> object,
                                                             const CefV8ValueList& arguments) {
    // Null here means the context was missing or refused to be entered. The handler has not run
    // and m_lastException is untouched, so it may still describe an earlier call.
    if (!context || !context->Enter()) return nullptr;
    auto result = ExecuteFunction(object, arguments);
    // Exit comes after the handler has returned, so that GetCurrentContext can give the handler
    // this context while it runs.
    context->Exit();
    return result;
}
