#pragma once
// Network page functions with a class of their own: the browser proxy list and flag, and the
// hosted-service host and analytics key (answered in the renderer).

#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"

class QXH_getCefProxyUrls : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
class QXH_getSaasHost : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
class QXH_getSegmentKey : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
// Its browser body asks the main browser handler of the services (NetworkFunctions.cpp).
class QXH_isCefProxyEnabled : public PageFunction {};
