#pragma once
// The video program's reports to the main frame: WM_FROM_VIDEO_MESSAGE codes (pointer and
// wheel input, laser and zoom, layout switches, errors, network management) and WM_COPYDATA
// buffers (camera list changes, page scripts, stroke image choice). They become robot
// controller calls, page calls and events, SIP, media-engine and network-management calls;
// what needs the frame's own windows goes back to it through the SessionView, what the
// application holds through the Links.
//
// Copy-data buffers are accepted only from the video program's own window in the video
// program's process: message 69 runs its text as page script, so no other process on the
// desktop may send it. Everything else is dropped and logged.
//
// UI thread only. The main frame owns one object and forwards its handlers; its wheel
// timers 3 and 4 call OnWheelTimer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Core/StationWindows.h"
#include "apps/Wardmere/Stethoscope/SessionStethoscope.h"
#include "os/SequenceChecker.h"
#include "win32/Types.h"

class Farrowby;
class KZController;
class Mervalt;

struct VideoProgramIdentity {
    HWND window = nullptr;  // the video program's window (QxApps::FindWindowA(4, 0))
    DWORD processId = 0;    // the process that owns it
};

class VideoProgramMessages {
public:
    // What lives above the session's folders or outside the program: the application's robot
    // controller, network management, audio/video wizard and device list, the video program's
    // window, and the panel's stroke-image tab.
    struct Links : LinkSet {
        Links() : LinkSet("VideoProgramMessages::Links") {}

        WM_LINK(std::shared_ptr<KZController>(), controller);
        WM_LINK(RECT(), videoWindowRect);  // the video program's window rectangle
        WM_LINK(VideoProgramIdentity(), videoProgram);
        WM_LINK(void(bool allowed), setAltInterfaceAllowed);  // page told
        WM_LINK(std::shared_ptr<Mervalt>(), networkManagement);
        WM_LINK(bool(), wizardShowing);
        WM_LINK(void(const std::string& text), wizardError);
        // Message 52.
        WM_LINK(bool(), wizardActive);
        WM_LINK(void(int index, const std::string& name), wizardAddCamera);
        WM_LINK(void(int index), wizardRemoveCamera);
        WM_LINK(void(int index, const std::string& name), addVideoDevice);
        WM_LINK(void(int index, const std::string& name), removeVideoDevice);
        // Message 71.
        WM_LINK(void(const std::string& fileName), selectStrokeImage);
    };

    // engine: the media engine, asked for its zoom rules and whether it is shutting down.
    VideoProgramMessages(SessionView& view, Links links, Farrowby& engine, SessionOutputs outputs,
                         StethoscopeAccess stethoscope);

    LRESULT OnFromVideoMessage(WPARAM code, LPARAM value);
    void OnVideoPointerMessage(int code, LPARAM value);
    // senderProcessId: the process that sent the message, as the window transport verified it
    // (never taken from the message itself).
    LRESULT OnCopyData(HWND sender, DWORD senderProcessId, const COPYDATASTRUCT* data);
    // Frame timers 3 (main camera) and 4 (second camera): zoom by the accumulated wheel steps.
    void OnWheelTimer(UINT_PTR timerId);
    void ResetViewAt(LPARAM value);
    void DisableStethoscope();

    unsigned int Step() const { return m_step; }
    void ResetStep() { m_step = 0; }
    int AltCrashThreadId() const { return m_altCrashThreadId; }

private:
    // OnFromVideoMessage's groups of codes; each returns false for a code outside its group.
    bool OnLaserOrZoomMessage(int code, LPARAM value);   // the robot controller's laser and zoom
    bool OnLayoutMessage(int code, LPARAM value);        // page layout and the frame's views
    bool OnAudioMessage(int code, LPARAM value);         // volume, recording and the stethoscope
    bool OnProgramStateMessage(int code, LPARAM value);  // errors, SIP, network, crash thread
    bool FromVideoProgram(HWND sender, DWORD senderProcessId) const;
    void CameraListChange(const std::string& buffer);

    SessionView& m_view;
    Links m_links;
    Farrowby& m_engine;
    SessionOutputs m_outputs;
    StethoscopeAccess m_stethoscope;
    // Pointer state.
    std::uint64_t m_pointerDownMs = 0;
    LPARAM m_pointerDown = 0;
    LPARAM m_pointerUp = 0;
    bool m_pointerDownSecondary = false;
    int m_wheel[2] = {0, 0};
    bool m_wheelTimerRunning[2] = {false, false};
    unsigned int m_step = 0;
    int m_altCrashThreadId = 0;
    WM_SEQUENCE_CHECKER(m_uiThread);  // the thread that made it
};
