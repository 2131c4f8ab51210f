// A second product process for the cross-process window tests: shows a top-level window of
// class "WmPeerWindow" titled argv[1] and runs its loop.
//   WM_APP + 5 (posted): quit with wParam as the exit code.
//   WM_APP + 6 (sent):   answers wParam * 3.
//   WM_APP + 7 (sent):   answers the sender's process id as the handler reads it.
//   WM_APP + 8 (posted): quits with 1 when the sender's process id is wParam, else 2.
//   WM_COPYDATA:         dwData 500 answers the sender window handed over (wParam);
//                        otherwise answers dwData + the sum of the bytes.
//   WM_CLOSE:            default handling destroys the window; the loop then ends with 0.

#include <cstdio>

#include "win32/Window.h"

namespace {
LRESULT PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_APP + 5:
            PostQuitMessage(static_cast<int>(wParam));
            return 0;
        case WM_APP + 6:
            return static_cast<LRESULT>(wParam * 3);
        case WM_APP + 7:
            return static_cast<LRESULT>(win32::GetMessageSenderProcessId());
        case WM_APP + 8:
            PostQuitMessage(win32::GetMessageSenderProcessId() == static_cast<DWORD>(wParam) ? 1
                                                                                             : 2);
            return 0;
        case WM_COPYDATA: {
            auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (copy->dwData == 500) return static_cast<LRESULT>(wParam);
            LRESULT sum = static_cast<LRESULT>(copy->dwData);
            for (DWORD i = 0; i < copy->cbData; ++i)
                sum += static_cast<unsigned char*>(copy->lpData)[i];
            return sum;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
}  // namespace

int main(int argc, char** argv) {
    WNDCLASSA wc;
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = "WmPeerWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "WmPeerWindow", argc > 1 ? argv[1] : "Peer", WS_VISIBLE, 5, 6,
                                320, 240, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return 100;
    return win32::RunMessageLoop();
}
