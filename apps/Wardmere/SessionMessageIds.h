#pragma once
// Window messages of a live session that the session handlers post or receive. The main
// frame's message table maps them to its handlers.

#include "win32/Types.h"

namespace session_messages {
constexpr UINT kCriticalBatteryShutdown = 0x803;
constexpr UINT kNearCriticalBattery = 0x809;      // WM_NEAR_CRITICAL_BATTERY
constexpr UINT kSignalStrength = 0x80C;           // lParam: strength
constexpr UINT kShowSessionHistory = 0x819;       // WM_SHOW_SESSION_HISTORY
constexpr UINT kToggleHandsetRequest = 0x81B;
constexpr UINT kRobotTypeToView = 0x900;          // lParam: robot type
constexpr UINT kViewDisconnect = 0x901;
constexpr UINT kBatteryLevel = 0x902;             // wParam: MessagePayloads token of a double
constexpr UINT kHandsetNoOp = 0xE00;
constexpr UINT kHeadMove = 0x8100;
constexpr UINT kLaserMode = 0x8101;
constexpr UINT kLaserPosition = 0x8102;
constexpr UINT kLaserRequest = 0x8103;
constexpr UINT kSecondaryHeadMove = 0x8104;
constexpr UINT kDeferredPageAction = 0x8106;      // WM_DEFERRED_PAGE_ACTION
constexpr UINT kSetSplitPairedCameraNames = 0x8109;
constexpr UINT kFromVideoMessage = 0x8701;        // WM_FROM_VIDEO_MESSAGE
constexpr UINT kZoomRectangle = 0x8703;
constexpr int kDeferredFarrowbyStartup = 9;
// Main view timers.
constexpr UINT_PTR kHeartbeatTimer = 13;
constexpr UINT_PTR kSessionDurationTimer = 26;
}  // namespace session_messages
