#include "Jandrel/JandrelMessages.h"

#include <mutex>

namespace Jandrel {
namespace {
struct Recorded {
    std::mutex mutex;  // guards both lists; any thread
    std::vector<int> blueBoxes;
    std::vector<std::pair<int, int>> posted;
};
Recorded& State() {
    static Recorded state;
    return state;
}
}  // namespace

void DisplayBlueBoxMessage(int id) {
    std::lock_guard lock(State().mutex);
    State().blueBoxes.push_back(id);
}

bool PostMessageA(int code, int value) {
    std::lock_guard lock(State().mutex);
    State().posted.emplace_back(code, value);
    return true;
}

bool ExtractBufferMessage(const COPYDATASTRUCT* data, std::string& buffer, int& messageId) {
    buffer.clear();
    messageId = 0;
    if (!data || data->cbData > kMaxBufferMessage || (data->cbData && !data->lpData)) return false;
    buffer.assign(static_cast<const char*>(data->lpData), data->cbData);
    messageId = static_cast<int>(data->dwData);
    return true;
}

COPYDATASTRUCT MakeBufferMessage(int messageId, const std::string& text) {
    COPYDATASTRUCT data;
    data.dwData = static_cast<ULONG_PTR>(messageId);
    data.cbData = static_cast<DWORD>(text.size());
    data.lpData = const_cast<char*>(text.data());
    return data;
}

std::vector<int> BlueBoxMessages() {
    std::lock_guard lock(State().mutex);
    return State().blueBoxes;
}

std::vector<std::pair<int, int>> PostedMessages() {
    std::lock_guard lock(State().mutex);
    return State().posted;
}

void ClearRecorded() {
    std::lock_guard lock(State().mutex);
    State().blueBoxes.clear();
    State().posted.clear();
}

}  // namespace Jandrel
