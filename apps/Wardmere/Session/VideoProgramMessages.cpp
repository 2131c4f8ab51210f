/*
 * Translates numbered reports into calls on the robot controller, the page, the engine and the
 * frame. OnFromVideoMessage takes the pointer codes first and then offers a code to four group
 * handlers until one claims it; OnCopyData checks the sender before it reads a buffer. Pointer
 * presses are remembered until the release, and wheel input is summed per camera until a frame
 * timer turns the sum into one zoom call. The controller is fetched through its link for each
 * message, and robot actions are skipped when there is none.
 */
#include "apps/Wardmere/Session/VideoProgramMessages.h"

#include <cstdlib>
#include <utility>

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Jandrel/JandrelMessages.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/RobotControl/KZController.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Clock.h"

namespace {
int LowSigned(LPARAM v) {
    // A message value packs two 16-bit numbers. The cast restores the sign: 0xFFF6 reads as -10
    // here, but as 65526 through LowUnsigned.
    return static_cast<std::int16_t>(v & 0xFFFF);
}
int HighSigned(LPARAM v) {
    return static_cast<std::int16_t>((v >> 16) & 0xFFFF);
}
unsigned LowUnsigned(LPARAM v) {
    return static_cast<unsigned>(v & 0xFFFF);
}
unsigned HighUnsigned(LPARAM v) {
    return static_cast<unsigned>((v >> 16) & 0xFFFF);
}
// These ids must stay the ones the frame forwards to OnWheelTimer, which tells the cameras apart
// by them.
constexpr UINT_PTR kMainWheelTimer = 3;
constexpr UINT_PTR kSecondWheelTimer = 4;
}  // namespace

VideoProgramMessages::VideoProgramMessages(SessionView& view, Links links, Farrowby& engine,
                                           SessionOutputs outputs, StethoscopeAccess stethoscope)
    : m_view(view),
      m_links(std::move(links)),
      m_engine(engine),
      m_outputs(std::move(outputs)),
      m_stethoscope(std::move(stethoscope)) {}

// The codes fall into disjoint groups; each group's handler answers whether the code was its.
LRESULT VideoProgramMessages::OnFromVideoMessage(WPARAM wCode, LPARAM value) {
    WM_CHECK_SEQUENCE(m_uiThread);
    const int code = static_cast<int>(wCode);
    // Pointer codes outside a session are dropped here and never reach the groups below.
    if ((code >= 0 && code <= 10) || (code >= 63 && code <= 66) || code == 68) {
        if (m_view.IsInSession()) OnVideoPointerMessage(code, value);
        return 0;
    }
    if (OnLaserOrZoomMessage(code, value)) return 0;
    if (OnLayoutMessage(code, value)) return 0;
    if (OnAudioMessage(code, value)) return 0;
    OnProgramStateMessage(code, value);  // codes no group takes have no action here
    return 0;
}

bool VideoProgramMessages::OnLaserOrZoomMessage(int code, LPARAM value) {
    // The box has its origin at 0,0 and only the window's size: left 100 and right 740 give a
    // width of 640. It is a lambda so that only the laser movements ask for the rectangle.
    const auto videoBox = [this] {
        const RECT r = m_links.videoWindowRect();
        return Blackboard::Box{0, 0, static_cast<double>(r.right - r.left),
                               static_cast<double>(r.bottom - r.top)};
    };
    // Ownership is settled before the controller is fetched. A laser or zoom code therefore counts
    // as taken even without a controller and is not offered to the later groups.
    switch (code) {
        case 11:
        case 12:
        case 13:
        case 15:
        case 54:
        case 55:
            break;
        default:
            return false;
    }
    const std::shared_ptr<KZController> controller = m_links.controller();
    if (!controller) return true;
    switch (code) {
        case 11:
            controller->SetLaserMode(static_cast<int>(value));
            break;
        case 12:
        case 13:
            // Codes 12 and 13 carry the same packed pair and differ only in the last argument.
            controller->LaserMoveDiff(
                {static_cast<double>(LowUnsigned(value)), static_cast<double>(HighUnsigned(value))},
                videoBox(), code == 12);
            break;
        case 15:
            controller->LaserMovePoint(
                {static_cast<double>(LowSigned(value)), static_cast<double>(HighSigned(value))},
                videoBox());
            break;
        default:  // 54 and 55
            // The value comes in hundredths: 250 becomes 2.5.
            controller->ZoomToValue(static_cast<double>(value) / 100.0, code == 55);
            break;
    }
    return true;
}

bool VideoProgramMessages::OnLayoutMessage(int code, LPARAM value) {
    switch (code) {
        case 20:
        case 21:
            m_links.setAltInterfaceAllowed(code == 20);
            return true;
        case 22:
            m_outputs.Call("setFullScreenAllowed(true);");
            return true;
        case 23:
            m_outputs.Call("setFullScreenAllowed(false);");
            return true;
        case 24:
            // The frame hears of the change before the page does. Value 1 forces dual video; any
            // other value leaves it.
            m_view.OnVideoProgramFrameCode(code, static_cast<int>(value));
            m_outputs.Call(value == 1 ? "forcedDualVideo(true);" : "forcedLeaveDualVideo();");
            return true;
        case 61:
            ResetViewAt(value);
            return true;
        case 62:
            // The counter is unsigned and stops at 0; one more decrement would wrap it to a huge
            // number.
            if (value != 0)
                ++m_step;
            else if (m_step > 0)
                --m_step;
            return true;
        case 25:
        case 26:
        case 28:
        case 30:
        case 31:
        case 57:
        case 58:
        case 59:
        case 67:
        case 70:
            // These codes concern the frame's own windows, so code and value go through the
            // SessionView unchanged.
            m_view.OnVideoProgramFrameCode(code, static_cast<int>(value));
            return true;
        default:
            return false;
    }
}

bool VideoProgramMessages::OnAudioMessage(int code, LPARAM value) {
    switch (code) {
        case 37:
            QX_LOG("VIDEO_MSG_AUDIO_VOLUME_CHANGED caught with volume level %d.",
                   static_cast<int>(value));
            // Both the accessor and the object it returns may be empty, so each is tested. The
            // page event below is sent in either case.
            if (m_stethoscope.current) {
                if (auto stethoscope = m_stethoscope.current()) {
                    stethoscope->ChangeVolume(static_cast<int>(value), true);
                    QX_LOG("Set stethoscope volume to %d.", static_cast<int>(value));
                }
            }
            m_outputs.Event("/audio/speaker_volume_update");
            return true;
        case 56:
            QX_LOG(
                "VIDEO_MSG_RECORDING_ENABLE caught. (Movie Record button clicked.) record status is %d",
                static_cast<int>(value));
            // Only value 1 stops the stethoscope; other values are just logged.
            if (value == 1) DisableStethoscope();
            return true;
        case 60:
            if (m_stethoscope.current)
                if (auto stethoscope = m_stethoscope.current()) stethoscope->IsReady(true);
            return true;
        default:
            return false;
    }
}

bool VideoProgramMessages::OnProgramStateMessage(int code, LPARAM value) {
    switch (code) {
        case 16: {
            QX_LOG("%s", "Got error message from video program\n");
            std::string text;
            // The message itself holds only a number, so the error text is read from the video ini
            // file, with empty text as the default.
            IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVideoIniPath(), "Setup",
                                             "ErrorText", &text, std::string(), 1024);
            // While the wizard is showing, the error goes to it and no disconnect is made.
            if (m_links.wizardShowing()) {
                m_links.wizardError(text);
            } else {
                Gallwent::Inst().Disconnect(8, text.c_str());
            }
            return true;
        }
        case 47:
        case 48:
            Gallwent::Inst().OnVideoProgramMessage(code, static_cast<int>(value));
            return true;
        case 49: {
            std::shared_ptr<Mervalt> network = m_links.networkManagement();
            if (!network) return true;
            // Values other than 1 and 2 send no command, but the code still counts as taken.
            if (value == 1) network->SendCommand(5, "yes", 2001);
            if (value == 2) network->SendCommand(5, "no", 0);
            return true;
        }
        case 72:
            m_altCrashThreadId = static_cast<int>(value);
            QX_LOG("Received VIDEO_MSG_ALT_CRASH_THREAD_ID: %d", m_altCrashThreadId);
            return true;
        default:
            return false;
    }
}

void VideoProgramMessages::OnVideoPointerMessage(int code, LPARAM value) {
    WM_CHECK_SEQUENCE(m_uiThread);
    if (Gallwent::Inst().GetSessionRole() == 2) return;
    const std::shared_ptr<KZController> controller = m_links.controller();
    if (controller) {
        // The layout is refreshed before the code is handled, so the controller calls below work
        // with the current window size and view mode. The vertical flag needs both dual video and
        // the alternate interface.
        const RECT r = m_links.videoWindowRect();
        const bool dual = m_view.GetDualVideo();
        const bool vertical = dual && m_view.GetAlternateInterface();
        controller->SetVideoLayout(
            {0, 0, static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)},
            dual, vertical);
    }
    switch (code) {
        case 0:
        case 63:
            // Remembered for the release, where the engine is asked about the box zoom for the
            // camera on which the press began.
            m_pointerDownSecondary = code == 63;
            m_pointerDownMs = GetTickCount64();
            m_pointerDown = value;
            break;
        case 1:
        case 64: {
            m_pointerUp = value;
            const bool boxZoom = m_engine.AllowBoxZoomRectangle(m_pointerDownSecondary);
            // The distance is the sum of both axes: from (100, 100) to (107, 95) it is 7 + 5 = 12,
            // just enough to count as a drag below. Signed halves keep this right for negative
            // coordinates.
            const int moved = std::abs(LowSigned(m_pointerUp) - LowSigned(m_pointerDown)) +
                              std::abs(HighSigned(m_pointerUp) - HighSigned(m_pointerDown));
            // The camera of the dual video's active view; the main one otherwise.
            if (boxZoom && code == 1 && moved >= 12 &&
                m_engine.GetCameraZoom(1, m_view.DualVideoCamera()) > 98)
                Jandrel::DisplayBlueBoxMessage(19);
            break;
        }
        case 9: {
            // A high half of 1 selects the second camera; any other value means the main one.
            const int camera = HighSigned(value) == 1 ? 1 : 0;
            if (!m_engine.AllowZoomScroll(camera == 1)) break;
            // Each wheel message adds to its camera's sum, and only the first starts the timer. A
            // burst thus ends in one zoom call instead of one per message.
            m_wheel[camera] += LowSigned(value);
            if (!m_wheelTimerRunning[camera]) {
                m_wheelTimerRunning[camera] = true;
                m_view.SetFrameTimer(camera ? kSecondWheelTimer : kMainWheelTimer, 50);
            }
            break;
        }
        case 65:
            // The low half is a scale in hundredths, so 150 becomes 1.5.
            if (controller && m_engine.AllowBoxZoomRectangle(false))
                controller->ZoomScale(LowUnsigned(value) / 100.0,
                                      static_cast<short>(HighSigned(value)));
            break;
        case 66:
            ResetViewAt(value);
            if (controller) controller->HomeHead(LowSigned(value), HighSigned(value), 0);
            break;
        // The remaining pointer codes, such as 2 to 8, have no effect beyond the layout refresh
        // above.
        default:
            break;
    }
}

void VideoProgramMessages::OnWheelTimer(UINT_PTR timerId) {
    WM_CHECK_SEQUENCE(m_uiThread);
    const int camera = timerId == kSecondWheelTimer ? 1 : 0;
    // Cleared so that the next wheel message starts the timer again.
    m_wheelTimerRunning[camera] = false;
    // The sum is taken and emptied in one step, even when no controller is there to use it; old
    // steps cannot leak into a later zoom.
    const int steps = std::exchange(m_wheel[camera], 0);
    const std::shared_ptr<KZController> controller = m_links.controller();
    // A sum of 120 changes the scale by a tenth: 240 gives 1.2 and -120 gives 0.9. Steps that
    // cancel out to 0 make no call.
    if (controller && steps != 0)
        controller->ZoomScale(steps * 0.1 / 120 + 1, static_cast<short>(camera));
}

void VideoProgramMessages::ResetViewAt(LPARAM value) {
    WM_CHECK_SEQUENCE(m_uiThread);
    const std::shared_ptr<KZController> controller = m_links.controller();
    if (controller) controller->ResetView(LowSigned(value), HighSigned(value));
}

void VideoProgramMessages::DisableStethoscope() {
    WM_CHECK_SEQUENCE(m_uiThread);
    std::shared_ptr<SessionStethoscope> stethoscope = m_stethoscope.current();
    if (!stethoscope) {
        QX_LOG("%s", "Global stethoscope object is null. Nothing to do so just returning.");
        return;
    }
    // In any other status there is nothing to stop, so no message is shown either.
    if (stethoscope->Status() == SessionStethoscope::kStatusPlaying) {
        Jandrel::DisplayBlueBoxMessage(8);
        stethoscope->StopIfPlaying();
    }
}

bool VideoProgramMessages::FromVideoProgram(HWND sender, DWORD senderProcessId) const {
    const VideoProgramIdentity program = m_links.videoProgram();
    // A null window or a process id of 0 never matches; otherwise a null sender would pass while
    // no video program exists. Window and process must both agree.
    return program.window && sender == program.window && program.processId != 0 &&
           senderProcessId == program.processId;
}

LRESULT VideoProgramMessages::OnCopyData(HWND sender, DWORD senderProcessId,
                                         const COPYDATASTRUCT* data) {
    WM_CHECK_SEQUENCE(m_uiThread);
    // This comes before the buffer is unpacked, so nothing from another sender is interpreted.
    if (!FromVideoProgram(sender, senderProcessId)) {
        QX_LOG("WM_COPYDATA dropped: not from the video program (window %p, process %u)",
               static_cast<void*>(sender), static_cast<unsigned>(senderProcessId));
        return 0;
    }
    std::string buffer;
    int id = 0;
    if (!Jandrel::ExtractBufferMessage(data, buffer, id)) return 0;
    // Messages 69 and 71 carry text: it ends at a NUL the sender may have included.
    const auto text = [&buffer] { return buffer.substr(0, buffer.find('\0')); };
    // The result tells the sender 1 for a camera message and for a script the frame ran. Message
    // 71 answers 0 although it is handled.
    switch (id) {
        case 52:
            CameraListChange(buffer);
            return 1;
        case 69:
            return m_view.RunInMainFrame(text()) ? 1 : 0;
        case 71:
            m_links.selectStrokeImage(text());
            return 0;
        default:
            return 0;
    }
}

void VideoProgramMessages::CameraListChange(const std::string& buffer) {
    // The buffer is one action byte, one index byte and then the name: 1, 2, "Cam" adds camera 2
    // named "Cam". The name may be empty, but a buffer without both leading bytes is ignored.
    if (buffer.size() < 2) return;
    // Read as signed, so 0xFF is -1 and means removal, like 0. The index is read as unsigned and
    // keeps its range of 0 to 255.
    const int action = static_cast<signed char>(buffer[0]);
    const int index = static_cast<unsigned char>(buffer[1]);
    const std::string name = buffer.substr(2);
    // An active wizard gets the change alone; the session's device list is left as it is.
    if (m_links.wizardActive()) {
        if (action >= 1) {
            m_links.wizardAddCamera(index, name);
        } else {
            m_links.wizardRemoveCamera(index);
        }
        return;
    }
    if (LastOutboundConnection::Copy().spPluriSenceInfo) return;  // a multi-party session
    // Only removals depend on the engine's state: they are dropped while it is shutting down.
    if (action >= 1) {
        m_links.addVideoDevice(index, name);
    } else if (!m_engine.IsShuttingDown()) {
        m_links.removeVideoDevice(index, name);
    }
}
