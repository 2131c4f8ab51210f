#pragma once
// The video program (a separate program of the product) as the station reaches it: numbered
// messages with one value, and its main window. The program itself is simulated: every
// message is recorded in order (tests read them), and when a window of the video program
// runs among the product's programs the message is also posted to it as WM_TO_VIDEO_MESSAGE.
// Thread-safe.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "win32/Types.h"

// Our number for messages to the video program (its replies come as 0x8701).
constexpr UINT WM_TO_VIDEO_MESSAGE = 0x8702;

struct JandrelMessage {
    int message = 0;
    LPARAM value = 0;
    bool operator==(const JandrelMessage&) const = default;
};

class Jandrel {
public:
    // Records the message; true once recorded (a running video program also gets it posted).
    static bool PostMessage(int message, LPARAM value);
    // The same message, sent: the simulated program answers at once, so it is recorded (with
    // the posted ones, in order) and passed on as a post like those.
    static bool SendMessage(int message, LPARAM value);
    // The video program's main window, or null when it does not run.
    static HWND FindWindow();

    // ---- blue boxes and buffers (JandrelMessages.cpp) ----
    // Shows blue-box message `id` over the video (recorded).
    static void DisplayBlueBoxMessage(int id);
    // Takes blue-box message `id` off the video (recorded).
    static void RemoveBlueBoxMessage(int id);
    // Copies the buffer of a WM_COPYDATA from the video program, bytes as sent (a text message
    // may carry its terminating NUL; the reader of a text cuts it there). False for a null
    // record, a null buffer with a length, or a buffer larger than kMaxBufferMessage.
    static constexpr std::uint32_t kMaxBufferMessage = 64 * 1024;
    static bool ExtractBufferMessage(const COPYDATASTRUCT* data, std::string& buffer,
                                     int& messageId);
    // The record a sender passes: id in dwData, the text's bytes (no NUL) as the buffer.
    static COPYDATASTRUCT MakeBufferMessage(int messageId, const std::string& text);

    // Test-control surface.
    static std::vector<JandrelMessage> PostedMessages();
    static void ClearPostedMessages();
    static std::vector<int> BlueBoxMessages();
    static std::vector<int> RemovedBlueBoxMessages();
    static void ClearRecorded();  // blue boxes and posted messages
};
