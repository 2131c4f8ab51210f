#pragma once
// Support page functions with a class of their own: about and build texts, the support-chat
// widget and URL, live help.

#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"

class QXH_allowTechSupportChatAfterSignIn : public QXH_getBoolFromBrowserProcess {
public:
    bool GetBoolInBrowserProcess() override;
};
class QXH_getUseZopimWidget : public QXH_getBoolFromBrowserProcess {
public:
    bool GetBoolInBrowserProcess() override;
};

// JSON text {sysName, version (with " (64-bit)"), build}.
class QXH_getAboutPageProperties : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
// JSON text {version, build, dlkz}; sends nothing.
class QXH_getBuildInformation : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
// "https://<support-chat host>/?<key>", or no value when either is not configured.
class QXH_getZendeskUrl : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
