#include <mutex>
#include <utility>

#include "Farrowby/AuxVideoCommandQueue.h"

namespace {
struct Record {
    std::mutex mutex;  // guards commands; any thread
    std::vector<AuxVideoCommand> commands;
};
Record& Commands() {
    static Record record;
    return record;
}
}  // namespace

void AuxVideoCommandQueue::AddToCommandQueue(const AuxVideoCommand& command) {
    std::lock_guard lock(Commands().mutex);
    Commands().commands.push_back(command);
}

std::vector<AuxVideoCommand> AuxVideoCommandQueue::TakeCommandQueue() {
    std::lock_guard lock(Commands().mutex);
    return std::exchange(Commands().commands, {});
}

std::size_t AuxVideoCommandQueue::CommandQueueSize() {
    std::lock_guard lock(Commands().mutex);
    return Commands().commands.size();
}
