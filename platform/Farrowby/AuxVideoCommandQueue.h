#pragma once
// The media engine's channel to the auxiliary-video panel: the engine queues video-source
// commands from its own thread (texts are copied), and the panel runs them on its thread
// against its virtual operations, in the order they were queued.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Farrowby/AuxVideoCommand.h"

class AuxVideoCommandQueue {
public:
    virtual ~AuxVideoCommandQueue() = default;
    virtual void AddVideoSource(int index, const char* sourceName, const char* usbIdentifier,
                                bool showAsSecondary) = 0;
    virtual void RemoveVideoSource(const char* usbIdentifier) = 0;
    virtual void RenameVideoSource(int index, const char* sourceName,
                                   const char* usbIdentifier) = 0;
    virtual void SelectVideoSource(int index, const char* usbIdentifier) = 0;
    virtual void SelectVideoSourceSecondary(int index) = 0;
    virtual void ShowHideVideoSource(int index, const char* sourceName, const char* usbIdentifier,
                                     bool show, int selectIndex,
                                     const char* selectUsbIdentifier) = 0;
    virtual void UpdateVideoSourceIdentifier(int index, const char* usbIdentifier) = 0;

    // Engine side, any thread.
    void QueueAddVideoSource(int index, std::string name, std::string usb, bool showAsSecondary);
    void QueueRemoveVideoSource(std::string usb);
    void QueueRenameVideoSource(int index, std::string name, std::string usb);
    void QueueSelectVideoSource(int index, std::string usb);
    void QueueSelectVideoSourceSecondary(int index);
    void QueueShowHideVideoSource(int index, std::string name, std::string usb, bool show,
                                  int selectIndex, std::string selectUsb);
    void QueueUpdateVideoSourceIdentifier(int index, std::string usb);

    // The engine's process-wide record of the robot's camera commands (AuxVideoCommand.h):
    // queued by the robot-message handler, taken by the tab (ProcessCommandQueue).
    static void AddToCommandQueue(const AuxVideoCommand& command);
    static std::vector<AuxVideoCommand> TakeCommandQueue();
    static std::size_t CommandQueueSize();

    // Owner's thread: runs every queued command (also those queued meanwhile); returns how many.
    int RunQueuedCommands();
    std::size_t PendingCommandCount() const;

private:
    using Command = std::function<void(AuxVideoCommandQueue&)>;
    void Queue(Command command);

    mutable std::mutex m_mutex;  // guards m_commands; engine and owner threads
    std::deque<Command> m_commands;
};
