#pragma once
// What the station asks of the video program, and the buffers it receives from it.
//
// The video program is a separate process that the station does not run here; the messages
// the station would hand to it (blue-box notices shown over the video, posted codes) are
// recorded, and tests read them. Buffers the video program sends come as WM_COPYDATA: the
// message id in COPYDATASTRUCT::dwData, the bytes in lpData.
//
// Threads: any thread records (the SIP manager's handlers show blue boxes); one lock.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "win32/Types.h"

namespace Jandrel {

// Shows blue-box message `id` over the video (recorded).
void DisplayBlueBoxMessage(int id);
// Posts code and value to the video program (recorded); true.
bool PostMessageA(int code, int value);

// Copies the buffer of a WM_COPYDATA from the video program, bytes as sent (a text message may
// carry its terminating NUL; the reader of a text cuts it there). False for a null record, a
// null buffer with a length, or a buffer larger than kMaxBufferMessage.
constexpr std::uint32_t kMaxBufferMessage = 64 * 1024;
bool ExtractBufferMessage(const COPYDATASTRUCT* data, std::string& buffer, int& messageId);
// The record a sender passes: id in dwData, the text's bytes (no NUL) as the buffer.
COPYDATASTRUCT MakeBufferMessage(int messageId, const std::string& text);

// ---- test-control surface ----
std::vector<int> BlueBoxMessages();
std::vector<std::pair<int, int>> PostedMessages();
void ClearRecorded();

}  // namespace Jandrel
