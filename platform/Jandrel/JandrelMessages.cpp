// What the station asks of the video program beyond numbered messages: blue boxes shown over
// the video, and the buffers the video program sends as WM_COPYDATA (message id in dwData,
// the bytes in lpData). Blue boxes are recorded; any thread, one lock.

#include "Jandrel/Jandrel.h"

namespace {
struct Recorded {
    std::mutex mutex;
    std::vector<int> blueBoxes;
    std::vector<int> removedBlueBoxes;
};
Recorded& State() {
    static Recorded state;
    return state;
}
}  // namespace

void Jandrel::DisplayBlueBoxMessage(int id) {
    std::lock_guard lock(State().mutex);
    State().blueBoxes.push_back(id);
}

void Jandrel::RemoveBlueBoxMessage(int id) {
    std::lock_guard lock(State().mutex);
    State().removedBlueBoxes.push_back(id);
}

bool Jandrel::ExtractBufferMessage(const COPYDATASTRUCT* data, std::string& buffer,
                                   int& messageId) {
    buffer.clear();
    messageId = 0;
    if (!data || data->cbData > kMaxBufferMessage || (data->cbData && !data->lpData)) return false;
    buffer.assign(static_cast<const char*>(data->lpData), data->cbData);
    messageId = static_cast<int>(data->dwData);
    return true;
}

COPYDATASTRUCT Jandrel::MakeBufferMessage(int messageId, const std::string& text) {
    COPYDATASTRUCT data;
    data.dwData = static_cast<ULONG_PTR>(messageId);
    data.cbData = static_cast<DWORD>(text.size());
    data.lpData = const_cast<char*>(text.data());
    return data;
}

std::vector<int> Jandrel::BlueBoxMessages() {
    std::lock_guard lock(State().mutex);
    return State().blueBoxes;
}

std::vector<int> Jandrel::RemovedBlueBoxMessages() {
    std::lock_guard lock(State().mutex);
    return State().removedBlueBoxes;
}

void Jandrel::ClearRecorded() {
    {
        std::lock_guard lock(State().mutex);
        State().blueBoxes.clear();
        State().removedBlueBoxes.clear();
    }
    ClearPostedMessages();
}
