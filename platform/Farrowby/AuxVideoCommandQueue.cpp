/*
 * Turns video-source calls from one thread into closures that another thread runs later, in the
 * order queued. Each Queue method wraps one virtual operation and its arguments, and
 * RunQueuedCommands takes the closures out one by one and applies them to this object. The mutex
 * protects the list, not the operations themselves.
 */
#include "Farrowby/AuxVideoCommandQueue.h"

void AuxVideoCommandQueue::Queue(Command command) {
    std::lock_guard lock(m_mutex);
    m_commands.push_back(std::move(command));
}

void AuxVideoCommandQueue::QueueAddVideoSource(int index, std::string name, std::string usb,
                                               bool showAsSecondary) {
    // Captures by value, so the strings live as long as the command does. The pointers passed on
    // are valid during the call only; an implementation that keeps the text must copy it.
    Queue([=](AuxVideoCommandQueue& q) {
        q.AddVideoSource(index, name.c_str(), usb.c_str(), showAsSecondary);
    });
}

void AuxVideoCommandQueue::QueueRemoveVideoSource(std::string usb) {
    Queue([=](AuxVideoCommandQueue& q) { q.RemoveVideoSource(usb.c_str()); });
}

void AuxVideoCommandQueue::QueueRenameVideoSource(int index, std::string name, std::string usb) {
    Queue([=](AuxVideoCommandQueue& q) { q.RenameVideoSource(index, name.c_str(), usb.c_str()); });
}

void AuxVideoCommandQueue::QueueSelectVideoSource(int index, std::string usb) {
    Queue([=](AuxVideoCommandQueue& q) { q.SelectVideoSource(index, usb.c_str()); });
}

void AuxVideoCommandQueue::QueueSelectVideoSourceSecondary(int index) {
    Queue([=](AuxVideoCommandQueue& q) { q.SelectVideoSourceSecondary(index); });
}

void AuxVideoCommandQueue::QueueShowHideVideoSource(int index, std::string name, std::string usb,
                                                    bool show, int selectIndex,
                                                    std::string selectUsb) {
    Queue([=](AuxVideoCommandQueue& q) {
        q.ShowHideVideoSource(index, name.c_str(), usb.c_str(), show, selectIndex,
                              selectUsb.c_str());
    });
}

void AuxVideoCommandQueue::QueueUpdateVideoSourceIdentifier(int index, std::string usb) {
    Queue([=](AuxVideoCommandQueue& q) { q.UpdateVideoSourceIdentifier(index, usb.c_str()); });
}

// Locks afresh for each command, so the engine can go on queuing while one runs. Commands added
// meanwhile are run and counted in the same call, which returns once the list is found empty.
int AuxVideoCommandQueue::RunQueuedCommands() {
    int ran = 0;
    for (;;) {
        Command next;
        {
            std::lock_guard lock(m_mutex);
            if (m_commands.empty()) return ran;
            next = std::move(m_commands.front());
            // Removed before it runs, so PendingCommandCount does not include the command in
            // progress.
            m_commands.pop_front();
        }
        next(*this);  // outside the lock: a command may queue another
        ++ran;
    }
}

std::size_t AuxVideoCommandQueue::PendingCommandCount() const {
    std::lock_guard lock(m_mutex);
    return m_commands.size();
}
