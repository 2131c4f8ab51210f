#pragma once
// A main frame window that records the WM_LOGIN_FLOW messages it receives (the sign-in
// objects post their outcome there), for tests on the UI thread.

#include <vector>

#include "apps/Wardmere/Core/LoginFlowCodes.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "apps/Wardmere/SignIn/LoginFlow.h"
#include "win32/Window.h"

namespace signin_testing {

struct LoginFlowMessage {
    WPARAM code;
    LPARAM lParam;
};

inline std::vector<LoginFlowMessage>& ReceivedLoginFlow() {
    static std::vector<LoginFlowMessage> received;
    return received;
}

// When set, the frame also runs the step as the main frame does.
inline LoginFlow::Host*& FrameLoginFlowHost() {
    static LoginFlow::Host* host = nullptr;
    return host;
}

// Other station messages (0x800..0x8FF) the frame received: message, wParam, lParam.
struct FrameMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
inline std::vector<FrameMessage>& ReceivedFrameMessages() {
    static std::vector<FrameMessage> received;
    return received;
}

inline LRESULT RecordingFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= 0x800 && message <= 0x8FF) {
        ReceivedFrameMessages().push_back({message, wParam, lParam});
        return 0;
    }
    if (message == WM_LOGIN_FLOW) {
        ReceivedLoginFlow().push_back({wParam, lParam});
        if (LoginFlow::Host* host = FrameLoginFlowHost())
            return LoginFlow::Handle(*host, wParam, lParam);
        if (wParam == LOGIN_FLOW_PERFORM_FMS2_LOGIN)
            delete reinterpret_cast<FMS2LoginRequest*>(lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Creates the recording main frame and makes it g_mainFrameHwnd while it lives.
class RecordingMainFrame {
public:
    RecordingMainFrame() {
        static bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &RecordingFrameProc;
            wc.lpszClassName = "WmSignInTestFrame";
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        ReceivedLoginFlow().clear();
        ReceivedFrameMessages().clear();
        hwnd = CreateWindowExA(0, "WmSignInTestFrame", "main", WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                               nullptr, nullptr, nullptr);
        g_mainFrameHwnd = hwnd;
    }
    ~RecordingMainFrame() {
        FrameLoginFlowHost() = nullptr;
        g_mainFrameHwnd = nullptr;
        DestroyWindow(hwnd);
    }
    HWND hwnd = nullptr;
};

}  // namespace signin_testing
