#pragma once
// Script values, handlers and contexts of the renderer side.
// Values are made and used on the renderer thread. Objects, arrays and functions are shared
// references (copying the CefRefPtr shares the object); scalars are immutable.
// The headless engine runs no script text: a function value's call reaches its CefV8Handler,
// and CefV8Context::Eval fails with a logged error.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cef/CefBase.h"
#include "cef/CefString.h"

class CefBrowser;
class CefFrame;
class CefV8Value;
class CefV8Context;

using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

enum cef_v8_propertyattribute_t {
    V8_PROPERTY_ATTRIBUTE_NONE = 0,
    V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
    V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
    V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
};
using CefV8PropertyAttribute = cef_v8_propertyattribute_t;

class CefV8Handler : public virtual CefBaseRefCounted {
public:
    // Called for a call of a function made with this handler. Return true when handled; set
    // exception to throw it to the script.
    virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                         const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                         CefString& exception) = 0;
};

// Not supported by the headless engine (objects made with one are refused with a log line);
// declared so code written against the engine compiles.
class CefV8Accessor : public virtual CefBaseRefCounted {};
class CefV8Interceptor : public virtual CefBaseRefCounted {};

class CefV8Exception : public virtual CefBaseRefCounted {
public:
    explicit CefV8Exception(std::string message) : m_message(std::move(message)) {}
    CefString GetMessage() { return m_message; }

private:
    std::string m_message;
    IMPLEMENT_REFCOUNTING(CefV8Exception);
};

class CefV8Value : public virtual CefBaseRefCounted {
public:
    static CefRefPtr<CefV8Value> CreateUndefined();
    static CefRefPtr<CefV8Value> CreateNull();
    static CefRefPtr<CefV8Value> CreateBool(bool value);
    static CefRefPtr<CefV8Value> CreateInt(int32_t value);
    static CefRefPtr<CefV8Value> CreateUInt(uint32_t value);
    static CefRefPtr<CefV8Value> CreateDouble(double value);
    static CefRefPtr<CefV8Value> CreateString(const CefString& value);
    static CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor,
                                              CefRefPtr<CefV8Interceptor> interceptor);
    static CefRefPtr<CefV8Value> CreateArray(int length);
    static CefRefPtr<CefV8Value> CreateFunction(const CefString& name,
                                                CefRefPtr<CefV8Handler> handler);

    bool IsValid() { return m_kind != Kind::Invalid; }
    bool IsUndefined() { return m_kind == Kind::Undefined; }
    bool IsNull() { return m_kind == Kind::Null; }
    bool IsBool() { return m_kind == Kind::Bool; }
    // Numbers: an int that is not negative is also a uint, a uint up to INT32_MAX also an
    // int, and every number is a double.
    bool IsInt();
    bool IsUInt();
    bool IsDouble() {
        return m_kind == Kind::Int || m_kind == Kind::UInt || m_kind == Kind::Double;
    }
    bool IsDate() { return false; }
    bool IsString() { return m_kind == Kind::String; }
    bool IsObject() {
        return m_kind == Kind::Object || m_kind == Kind::Array || m_kind == Kind::Function;
    }
    bool IsArray() { return m_kind == Kind::Array; }
    bool IsArrayBuffer() { return false; }
    bool IsFunction() { return m_kind == Kind::Function; }
    bool IsPromise() { return false; }
    bool IsSame(CefRefPtr<CefV8Value> that);
    bool IsUserCreated() { return IsObject(); }

    // The engine's conversions: a getter of another type gives false, 0 or empty text, except
    // that GetIntValue/GetUIntValue read both integer kinds and GetDoubleValue every number.
    bool GetBoolValue() { return m_kind == Kind::Bool && m_bool; }
    int32_t GetIntValue();
    uint32_t GetUIntValue();
    double GetDoubleValue();
    CefString GetStringValue() {
        return m_kind == Kind::String ? CefString(m_string) : CefString();
    }

    // Exceptions of the last ExecuteFunction call on this function value.
    bool HasException() { return static_cast<bool>(m_lastException); }
    CefRefPtr<CefV8Exception> GetException() { return m_lastException; }
    bool ClearException() {
        m_lastException = nullptr;
        return true;
    }
    bool WillRethrowExceptions() { return false; }
    bool SetRethrowExceptions(bool) { return false; }

    // Objects and arrays (functions are objects too).
    bool HasValue(const CefString& key);
    bool HasValue(int index);
    bool DeleteValue(const CefString& key);
    bool DeleteValue(int index);
    CefRefPtr<CefV8Value> GetValue(const CefString& key);
    CefRefPtr<CefV8Value> GetValue(int index);
    // False for a non-object, for a null value, or when the property exists read-only.
    bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                  CefV8PropertyAttribute attribute);
    bool SetValue(int index, CefRefPtr<CefV8Value> value);
    // Keys in insertion order, without the DONTENUM ones.
    bool GetKeys(std::vector<CefString>& keys);
    bool SetUserData(CefRefPtr<CefBaseRefCounted> data);
    CefRefPtr<CefBaseRefCounted> GetUserData() { return m_userData; }
    int GetArrayLength() { return m_kind == Kind::Array ? static_cast<int>(m_array.size()) : 0; }

    // Functions.
    CefString GetFunctionName() {
        return m_kind == Kind::Function ? CefString(m_string) : CefString();
    }
    CefRefPtr<CefV8Handler> GetFunctionHandler() { return m_handler; }
    // Calls the function's handler in the current context. Null when the handler threw (see
    // GetException); undefined when it gave no value or did not handle the call.
    CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                          const CefV8ValueList& arguments);
    CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                     CefRefPtr<CefV8Value> object,
                                                     const CefV8ValueList& arguments);

private:
    enum class Kind {
        Invalid,
        Undefined,
        Null,
        Bool,
        Int,
        UInt,
        Double,
        String,
        Object,
        Array,
        Function
    };
    struct Property {
        CefRefPtr<CefV8Value> value;
        int attribute = V8_PROPERTY_ATTRIBUTE_NONE;
    };
    explicit CefV8Value(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    bool m_bool = false;
    int64_t m_int = 0;
    double m_double = 0;
    std::string m_string;  // text of a string, name of a function
    std::vector<std::pair<std::string, Property>> m_properties;  // insertion order
    std::vector<CefRefPtr<CefV8Value>> m_array;
    CefRefPtr<CefV8Handler> m_handler;
    CefRefPtr<CefBaseRefCounted> m_userData;
    CefRefPtr<CefV8Exception> m_lastException;
    IMPLEMENT_REFCOUNTING(CefV8Value);
};

// A script context: one per loaded document of a frame. Implemented by the engine.
class CefV8Context : public virtual CefBaseRefCounted {
public:
    // The context the renderer thread is running in (the innermost Enter), or null.
    static CefRefPtr<CefV8Context> GetCurrentContext();
    static CefRefPtr<CefV8Context> GetEnteredContext();
    static bool InContext();

    virtual bool IsValid() = 0;
    virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
    virtual CefRefPtr<CefFrame> GetFrame() = 0;
    virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
    virtual bool Enter() = 0;
    virtual bool Exit() = 0;
    virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
    virtual bool Eval(const CefString& code, const CefString& scriptUrl, int startLine,
                      CefRefPtr<CefV8Value>& retval, CefRefPtr<CefV8Exception>& exception) = 0;
};
