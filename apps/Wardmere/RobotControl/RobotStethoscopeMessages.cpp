// The robot's stethoscope lines: device data (the audio and the handset) and device events
// (Eko and PCP), handed to the session's stethoscope.
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"

#include <cstring>
#include <string>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/RobotControl/RobotLineWords.h"

// Parses lines shaped "-name <device> ..." and stops silently at the first word that does not fit.
// The three stethoscope names are treated alike: the name only lets the payload through, and the
// receiver is whichever stethoscope current() returns. The handset branch ignores the payload and
// reads one more pair of words.
void RobotMessageHandlers::DeviceData(const char* text, const char* payload, unsigned int length) {
    // Set before any parsing, so even a malformed line or an unknown device counts as robot
    // traffic for the heartbeat.
    g_robotMessageSeen = true;
    RobotLineWords words(text);
    std::string word, device;
    if (!words.Next(word) || word != "-name" || !words.Next(device)) return;
    if (device == "Stethoscope" || device == "PCPStethoscope" || device == "EkoStethoscope") {
        // The lock pointer is dereferenced on the next line, so both links must be tested first;
        // without either, the audio block is dropped.
        if (!m_deps.stethoscope.lock || !m_deps.stethoscope.current) return;
        std::lock_guard lock(*m_deps.stethoscope.lock);
        // Fetched and used under the same lock. A null result means there is no stethoscope now,
        // and the block is discarded.
        if (auto stethoscope = m_deps.stethoscope.current())
            stethoscope->OnAudioMessage(reinterpret_cast<const std::uint8_t*>(payload), length);
    } else if (device == "Handset") {
        std::string action, value;
        // Only the exact words "-action no-op" post the message; any other handset action is
        // ignored.
        if (words.Next(action) && action == "-action" && words.Next(value) && value == "no-op")
            m_deps.outputs.PostView(session_messages::kHandsetNoOp);
    }
}

// Picks the handler by device name and leaves the rest of the line to it. The lock is taken before
// parsing and held until the handler returns, so the status texts and page calls made there also
// run under it; code they reach synchronously must not take this lock again.
void RobotMessageHandlers::DeviceEvent(const char* text, const char* payload, unsigned int length) {
    g_robotMessageSeen = true;
    if (!m_deps.stethoscope.lock || !m_deps.stethoscope.current) return;
    std::lock_guard lock(*m_deps.stethoscope.lock);
    RobotLineWords words(text);
    std::string word, device;
    if (!words.Next(word) || word != "-name" || !words.Next(device)) return;
    if (device == "EkoStethoscope") {
        std::string event;
        // "-event" is consumed here, so HandleEko's text starts at the number: "-name
        // EkoStethoscope -event 5 -data 80" passes on "5 -data 80".
        if (words.Next(event) && event == "-event")
            HandleEko(words.Rest().c_str(), payload, length, m_deps.stethoscope.current());
    } else if (device == "PCPStethoscope") {
        // Here "-event" is still in the passed text, because HandlePcp checks for that word
        // itself.
        HandlePcp(words.Rest().c_str(), m_deps.stethoscope.current());
    }
}

// Expects the event number first, then "-data <n>" for events 5, 6 and 9. The caller holds the
// stethoscope lock. A line without a number ends silently, before the instance check can log an
// error.
void RobotMessageHandlers::HandleEko(const char* rest, const char* payload, unsigned int length,
                                     const std::shared_ptr<SessionStethoscope>& stethoscope) {
    RobotLineWords words(rest);
    int event = 0;
    if (!words.NextInt(event)) return;
    // The kind is tested as well as null, so an Eko event never stops a session of another kind.
    if (!stethoscope || stethoscope->Kind() != SessionStethoscope::kEko) {
        QX_LOG("%s", "ERROR: No Eko stethoscope instance!");
        return;
    }
    const auto status = [this](const std::string& text) {
        ShowStethoscopeStatusText(m_deps.outputs, text, false, false);
    };
    // Reads on from where the event number ended, since it shares the words object by reference.
    // It rejects a missing or negative number before the cast, so "-data -1" yields false rather
    // than a huge unsigned value, and the event then makes no page call.
    const auto dataValue = [&words](unsigned& value) {
        std::string word;
        int v = 0;
        if (!words.Next(word) || word != "-data" || !words.NextInt(v) || v < 0) return false;
        value = static_cast<unsigned>(v);
        return true;
    };
    const std::string lost =
        "Stethoscope connection lost. Ask local staff to bring the stethoscope closer and power cycle it, then reconnect.";
    unsigned value = 0;
    switch (event) {
        case -1:
            QX_LOG("%s", "Eko stethoscope invalid event.");
            break;
        case 0:
            stethoscope->StopSession(false);
            status("No stethoscope paired with the orrindel application.");
            break;
        case 1:
        case 2:
            stethoscope->StopSession(false);
            status(
                "Unable to connect to the stethoscope. Please ensure that the stethoscope is in the 'Connecting' state.");
            break;
        case 3:
            QX_LOG("%s", "Eko stethoscope battery level critical.");
            stethoscope->StopSession(false);
            status(
                "Stethoscope disabled due to critically low battery (10%). Please replace battery for normal operation.");
            break;
        case 4:
            QX_LOG("%s", "Eko stethoscope battery level critical.");
            stethoscope->StopSession(false);
            status(
                "Stethoscope battery is critically low (10%). Sound degradation expected. Please replace battery soon.");
            break;
        case 5:
            if (!dataValue(value)) break;
            QX_LOG("Eko stethoscope battery level changed: %u", value);
            m_deps.outputs.Call("setEkoStethoscopeBatteryLevel(" + std::to_string(value) + ")");
            break;
        case 6:
            if (!dataValue(value)) break;
            QX_LOG("Eko stethoscope signal strength changed: %u", value);
            m_deps.outputs.Call("setEkoStethoscopeSignalStrength(" + std::to_string(value) + ")");
            break;
        case 7:
        case 8:
            QX_LOG("%s", event == 7
                             ? "Eko stethoscope read timed out, stopping audio"
                             : "Eko stethoscope had an unrecoverable device error during session");
            // The session is stopped before the status text and the page's disconnected call go
            // out; events 7 and 8 differ only in their log line.
            stethoscope->StopSession(false);
            status(lost);
            m_deps.outputs.Call("setEkoStethoscopeDisconnected()");
            break;
        case 9:
            if (!dataValue(value)) break;
            // The log reduces the value to true or false, but the page receives the number itself,
            // so 2 is logged as "true" and sent as 2.
            QX_LOG("Eko stethoscope signal strength supported: %s", value ? "true" : "false");
            m_deps.outputs.Call("setEkoStethoscopeSignalStrengthSupported(" +
                                std::to_string(value) + ")");
            break;
        default:
            QX_LOG("Eko stethoscope unhandled event: %d", event);
            break;
    }
    // Runs after the switch, so for events 0 to 2 the session is already stopped and the status
    // shown. Without a payload, the page's error flag is not set.
    if (event >= 0 && event <= 2 && payload && length > 0) {
        // The robot's error text: logged as text, never as a format.
        const std::string error(payload, strnlen(payload, length));
        // The payload need not end in a zero byte: strnlen stops at the first one or at length,
        // whichever comes first.
        QX_LOG("Eko stethoscope device error: %s", error.c_str());
        m_deps.outputs.Call("setStethoscopeError(true)");
    }
}

// Checks the instance before parsing, so a malformed line also logs the error when no PCP
// stethoscope is current. Known events only log and show a text; the session is not stopped here.
void RobotMessageHandlers::HandlePcp(const char* rest,
                                     const std::shared_ptr<SessionStethoscope>& stethoscope) {
    if (!stethoscope || stethoscope->Kind() != SessionStethoscope::kPcp) {
        QX_LOG("%s", "ERROR: No PCP stethoscope instance!");
        return;
    }
    RobotLineWords words(rest);
    std::string word;
    int event = 0;
    if (!words.Next(word) || word != "-event" || !words.NextInt(event)) return;
    struct Row {
        int event;
        const char* log;
        const char* text;
    };
    // One row per known event: a log line and the text shown to the user. A new event needs only a
    // new row; event numbers should stay unique, as the first match ends the search.
    static const Row kRows[] = {
        {1, "PCP stethoscope failed to find event.",
         "No stethoscope is attached to the orrindel device."},
        {2, "PCP stethoscope failed to start audio capture event.",
         "Could not capture audio from the stethoscope."},
        {3, "PCP stethoscope failed to initialize event.", "Stethoscope failed to initialize."},
        {4, "PCP stethoscope unplugged while capturing audio event.",
         "Could not capture audio from the stethoscope. Please ensure it is connected to the orrindel device."}};
    for (const Row& row : kRows) {
        if (row.event != event) continue;
        QX_LOG("%s", row.log);
        ShowStethoscopeStatusText(m_deps.outputs, row.text, false, true);
        return;
    }
    // Reached only when no row matched, so an unknown number such as 9 is logged and shows the
    // user nothing.
    QX_LOG("PCP stethoscope unhandled event: %d", event);
}
