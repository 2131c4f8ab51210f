#pragma once
// The main frame's and main view's window messages: the one table of their numbers, and the
// codes some of them carry. Pointer payloads travel as tokens of MessagePayloads.h.

#include "win32/Types.h"

// ---- main frame ----
constexpr UINT WM_CONNECT_TO_OFFICIAL_NAME = 0x800;  // wParam: token of a PendingConnectionRequest
constexpr UINT WM_CONNECT_TO_SERIAL_NUMBER = 0x801;
constexpr UINT WM_CONNECTION_DONE = 0x802;
constexpr UINT WM_CRITICAL_BATTERY_SHUTDOWN = 0x803;
constexpr UINT WM_NEAR_CRITICAL_BATTERY = 0x809;
constexpr UINT WM_SESSION_DONE = 0x80B;     // lParam: token of a SessionResult
constexpr UINT WM_SIGNAL_STRENGTH = 0x80C;  // lParam: strength
constexpr UINT WM_BRING_TO_FRONT = 0x80D;
constexpr UINT WM_SHOW_MY_ROBOTS_DIALOG = 0x811;
constexpr UINT WM_STETHOSCOPE_AVAILABLE = 0x812;  // wParam: available
constexpr UINT WM_SHOW_ELSMERE_WIZARD = 0x813;    // wParam: 1 wizard, 2 network tests
constexpr UINT WM_ELSMERE_COMPLETE = 0x814;
// WM_SHOW_ELSMERE_WIZARD's wParam.
constexpr int kElsmereWizardMode = 1;
constexpr int kElsmereNetworkTestMode = 2;
constexpr UINT WM_SHOW_ERROR_MESSAGE = 0x815;  // wParam, lParam: tokens of text and caption
constexpr UINT WM_DIGEST_CREDENTIALS_SWITCHED = 0x816;
constexpr UINT WM_CEF_PROCESS_CRASH_PRE_DUMP = 0x817;  // wParam: type of the crashing process
constexpr UINT WM_MAIN_THREAD_HANG_CHECK = 0x818;      // no parameters; the frame returns 0 at once
constexpr UINT WM_SHOW_RECENT_SESSIONS = 0x819;
constexpr UINT WM_SHOW_PROXY_SERVER_DIALOG = 0x81A;
constexpr UINT WM_TOGGLE_HANDSET_REQUEST = 0x81B;
constexpr UINT WM_RELOAD_ALL_VURADICARE_APPS = 0x81C;
constexpr UINT WM_CRASH_APP = 0x8001;
constexpr UINT WM_PROCESS_CEF_MESSAGE = 0x8002;  // wParam, lParam: tokens of the name and arguments
// Robot controls (wParam, lParam: packed values, see RobotControlMessages.h).
constexpr UINT WM_HEAD_MOVE = 0x8100;
constexpr UINT WM_LASER_MODE = 0x8101;
constexpr UINT WM_LASER_POSITION = 0x8102;
constexpr UINT WM_LASER_REQUEST = 0x8103;
constexpr UINT WM_SECONDARY_HEAD_MOVE = 0x8104;
constexpr UINT WM_LOGIN_FLOW = 0x8105;            // wParam: a LOGIN_FLOW_ code
constexpr UINT WM_DEFERRED_PAGE_ACTION = 0x8106;  // wParam: a DEFERRED_ code
// Sent, not posted: wParam the source name (const char*), lParam the int* that receives it.
constexpr UINT WM_FIND_VIDEO_SOURCE_INDEX = 0x8107;
constexpr UINT WM_SET_AUX_VIDEO_FLAG = 0x8108;  // wParam: flag
// Sent, not posted: wParam, lParam the two camera type names (const char*, may be null).
constexpr UINT WM_SET_SPLIT_PAIRED_CAMERA_NAMES = 0x8109;
constexpr UINT WM_SET_NIGHT_MODE_STATE = 0x810A;  // wParam: camera index, lParam: on
constexpr UINT WM_FROM_UPDATER_MSG = 0x8600;      // wParam: the updater's code (UpdatePrompt.h)
constexpr UINT WM_FROM_VIDEO_MESSAGE = 0x8701;    // wParam: the video program's code
constexpr UINT WM_ZOOM_RECTANGLE = 0x8703;
// wParam, lParam: tokens of the event path (std::string) and its value (Json::Value).
constexpr UINT WM_INVOKE_PAGE_EVENT = 0x8704;
// Frame timers: the wheel zoom of the main (3) and the second (4) camera.
constexpr UINT_PTR FRAME_TIMER_WHEEL_MAIN = 3;
constexpr UINT_PTR FRAME_TIMER_WHEEL_SECOND = 4;

// WM_LOGIN_FLOW codes.
enum LoginFlowCode : WPARAM {
    LOGIN_FLOW_PERFORM_FMS2_LOGIN = 3,  // lParam: token of an FMS2LoginRequest
    LOGIN_FLOW_FMS2_AUTH_COMPLETED = 4,
    LOGIN_FLOW_CW_COMPLETED_FROM_FMS2 = 5,
    LOGIN_FLOW_CONNECT_FAILED = 6,
    LOGIN_FLOW_PERFORM_FMS2_SIGNOUT = 7,
    LOGIN_FLOW_RUN_NETWORK_TESTS = 8,
};

// WM_DEFERRED_PAGE_ACTION codes.
constexpr WPARAM DEFERRED_FARROWBY_STARTUP = 9;      // lParam: token of a FarrowbyStartupRequest
constexpr WPARAM DEFERRED_CONNECT_TO_ENDPOINT = 10;  // lParam: token of a ConnectToEndpointRequest
constexpr WPARAM DEFERRED_PLURISENCE_ALREADY_REQUESTED = 12;

// ---- main view ----
constexpr UINT WM_VIEW_LOGIN = 0x900;  // lParam: robot type
constexpr UINT WM_VIEW_DISCONNECT = 0x901;
constexpr UINT WM_VIEW_BATTERY_LEVEL = 0x902;  // wParam: token of the level (double)
constexpr UINT WM_VIEW_HANDSET_NO_OP = 0xE00;  // handed on to the handset tab
// Main view timers.
constexpr UINT_PTR VIEW_TIMER_KEEP_ALIVE = 1;
constexpr UINT_PTR VIEW_TIMER_LOGOUT = 12;
constexpr UINT_PTR VIEW_TIMER_HEARTBEAT = 13;
constexpr UINT_PTR VIEW_TIMER_SESSION_DURATION = 26;
