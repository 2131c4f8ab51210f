/*
 * Gives the session handlers compile-time names whose values come straight from the shared message
 * table, so a number changed there reaches sender and receiver together at the next build. Most
 * are window messages; the last three are a code carried by one of those messages and two view
 * timer ids.
 */
#pragma once
// The names the session handlers use for the window messages they post or receive; the
// numbers are those of the one message table (MainFrameMessages.h).

#include "apps/Wardmere/Core/MainFrameMessages.h"

namespace session_messages {
constexpr UINT kCriticalBatteryShutdown = WM_CRITICAL_BATTERY_SHUTDOWN;
constexpr UINT kNearCriticalBattery = WM_NEAR_CRITICAL_BATTERY;
constexpr UINT kSignalStrength = WM_SIGNAL_STRENGTH;
constexpr UINT kShowSessionHistory = WM_SHOW_RECENT_SESSIONS;
constexpr UINT kToggleHandsetRequest = WM_TOGGLE_HANDSET_REQUEST;
constexpr UINT kRobotTypeToView = WM_VIEW_LOGIN;
constexpr UINT kViewDisconnect = WM_VIEW_DISCONNECT;
constexpr UINT kBatteryLevel = WM_VIEW_BATTERY_LEVEL;
constexpr UINT kHandsetNoOp = WM_VIEW_HANDSET_NO_OP;
constexpr UINT kHeadMove = WM_HEAD_MOVE;
constexpr UINT kLaserMode = WM_LASER_MODE;
constexpr UINT kLaserPosition = WM_LASER_POSITION;
constexpr UINT kLaserRequest = WM_LASER_REQUEST;
constexpr UINT kSecondaryHeadMove = WM_SECONDARY_HEAD_MOVE;
constexpr UINT kDeferredPageAction = WM_DEFERRED_PAGE_ACTION;
constexpr UINT kSetSplitPairedCameraNames = WM_SET_SPLIT_PAIRED_CAMERA_NAMES;
constexpr UINT kFromVideoMessage = WM_FROM_VIDEO_MESSAGE;
constexpr UINT kZoomRectangle = WM_ZOOM_RECTANGLE;
// Not a message number: it travels with kDeferredPageAction to select the media-engine start-up.
constexpr int kDeferredFarrowbyStartup = static_cast<int>(DEFERRED_FARROWBY_STARTUP);
// Timer ids are a separate number space from messages, so equal values would not clash.
constexpr UINT_PTR kHeartbeatTimer = VIEW_TIMER_HEARTBEAT;
constexpr UINT_PTR kSessionDurationTimer = VIEW_TIMER_SESSION_DURATION;
}  // namespace session_messages
