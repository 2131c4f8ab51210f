#pragma once
// Multi-party page functions with a class of their own: the role getters (hooks of the
// boolean base) and the session's multi-party information.

#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"
#include "apps/Wardmere/PageFunctions/QXH_getSipPluriSenceInfoBase.h"

class QXH_getSipPluriSenceInfo : public QXH_getSipPluriSenceInfoBase {
public:
    std::shared_ptr<const PluriSenceSessionInfo> GetSessionPluriSenceInfo() override;
};

class QXH_getUserExternalGuestSetting : public QXH_getBoolFromBrowserProcess {
public:
    bool GetBoolInBrowserProcess() override;
};
class QXH_isGuest : public QXH_getBoolFromBrowserProcess {
public:
    bool GetBoolInBrowserProcess() override;
};
class QXH_isGuestOnly : public QXH_getBoolFromBrowserProcess {
public:
    bool GetBoolInBrowserProcess() override;
};
class QXH_isHost : public QXH_getBoolFromBrowserProcess {
public:
    bool GetBoolInBrowserProcess() override;
};
