#pragma once
// Two of the three abstract bases of page-function families: each carries both bodies and
// leaves one hook to its subclasses. (The multi-party base has its own file.)

#include <optional>
#include <string>

#include "Gallwent/GallwentRecords.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"

// Boolean getters: the renderer waits and answers true only for the reply "1" (the table's
// renderer body); the browser body writes "1" or "0" from the hook, always.
class QXH_getBoolFromBrowserProcess : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override;
    // Called by the browser body on the UI thread.
    virtual bool GetBoolInBrowserProcess() = 0;
};

// A copy of the current SIP user settings of the connection manager's SIP side; nullopt
// when there is no SIP side or it has no settings yet. Read on the UI thread.
std::optional<SipUserSettings> CopyCurrentSipUserSettings();
