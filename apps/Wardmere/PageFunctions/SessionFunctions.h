#pragma once
// Session page functions with a class of their own: sign-in and connection, the endpoint
// list's preferences (answered in the renderer from the main INI), TURN information and the
// result-code helpers.

#include "apps/Wardmere/PageFunctions/PageFunction.h"
#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"

// Three or four arguments (endpoint, two flags, optional text); always sends four items.
class QXH_connectToEndPoint : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

// Its browser body asks the application (registered with the services, SessionFunctions.cpp).
class QXH_disconnectWithResultCode : public PageFunction {};

class QXH_getAddNewEndpointPermission : public QXH_getBoolFromBrowserProcess {
public:
    bool GetBoolInBrowserProcess() override;
};

// The endpoint list's preferences: opaque texts of the page, kept in [System] of the main INI.
class EndpointPreferenceGetter : public PageFunction {
protected:
    CefRefPtr<CefV8Value> Answer(const char* key);
};
class EndpointPreferenceSetter : public PageFunction {
protected:
    CefRefPtr<CefV8Value> Store(const char* key);
};
class QXH_getEndpointFilter : public EndpointPreferenceGetter {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame>) override {
        return Answer("EndpointFilter");
    }
};
class QXH_getEndpointSortingPreference : public EndpointPreferenceGetter {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame>) override {
        return Answer("EndpointSortingPreference");
    }
};
class QXH_getEndpointViewingPreference : public EndpointPreferenceGetter {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame>) override {
        return Answer("EndpointViewingPreference");
    }
};
class QXH_setEndpointFilter : public EndpointPreferenceSetter {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame>) override {
        return Store("EndpointFilter");
    }
};
class QXH_setEndpointSortingPreference : public EndpointPreferenceSetter {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame>) override {
        return Store("EndpointSortingPreference");
    }
};
class QXH_setEndpointViewingPreference : public EndpointPreferenceSetter {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame>) override {
        return Store("EndpointViewingPreference");
    }
};

// TURN server of the SIP connection manager: three texts in a fixed 3,075-byte reply.
class QXH_getTurnInfo : public PageFunction {
public:
    static constexpr unsigned kMaxText = 1024;
    static constexpr unsigned kSlot = kMaxText + 1;
    static constexpr unsigned kReplySize = 3 * kSlot;
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

class QXH_getWebRtcProxyHost : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

class QXH_IsResultCodeSuccessForQuellin : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
