#pragma once
// Multi-party information of the session. The page passes getInfoForSession (optional
// boolean, true when absent): true asks the hook for the information of the current session,
// false asks the SIP connection manager. The reply carries the seven fields joined with ","
// (empty: no information); the page gets a read-only object, or null.

#include <memory>
#include <string>
#include <vector>

#include "Gallwent/GallwentRecords.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"

class QXH_getSipPluriSenceInfoBase : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override;
    virtual std::shared_ptr<const PluriSenceSessionInfo> GetSessionPluriSenceInfo() = 0;

    // The reply text for a record (empty for none), and the page's value for a reply.
    static std::string FormatReply(const PluriSenceSessionInfo* info);
    static CefRefPtr<CefV8Value> ObjectFromReply(const std::string& reply);
};
