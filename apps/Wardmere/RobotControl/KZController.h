#pragma once
// The robot controller: turns the operator's requests for the camera head, zoom, laser and
// handset into robot actions run one at a time, in order, by its command queue's consumer
// thread. Each request writes the Blackboard, then queues one action that copies the
// Blackboard values at that moment.
//
// Threads: the operations are called on the UI thread (and may be called from others: each
// holds the controller's lock from its first Blackboard write to the push, so an action
// always carries the values of its own call and lines go out in the order of the calls).
// The actions' lines are sent from the consumer thread "KZControllerCommandQueue".
// Lifetime: the members are made by Start and live until the controller is destroyed
// (which stops the consumer first).

#include <memory>
#include <mutex>

#include "sharedportable/Model/Blackboard.h"

class KZActionFactory;
class KZControllerCommandQueue;

class KZController {
public:
    KZController();
    ~KZController();
    KZController(const KZController&) = delete;
    KZController& operator=(const KZController&) = delete;

    // Makes the Blackboard (reset at once), the factory and the queue with its consumer
    // thread. A second call makes nothing and returns true. False when the consumer thread
    // could not be started.
    bool Start();

    void HomeHead(double x, double y, int mode);
    void ResetView(double x, double y);
    // Flips the handset state and queues the handset action; the new state. False without
    // acting before Start.
    bool ToggleHandset();
    void ZoomScale(double factor, short camera);
    void ZoomToValue(const double& value, bool secondaryCamera);
    void SetLaserMode(int mode);
    void LaserMoveDiff(const Blackboard::Destination& difference, const Blackboard::Box& videoBox,
                       bool moveFlag);
    void LaserMovePoint(const Blackboard::Destination& point, const Blackboard::Box& videoBox);
    void BoxZoom(double left, double top, double width, double height);
    void BoxZoom(double x, double y);
    void KeepAlive();

    // Writes the video layout only; queues nothing.
    void SetVideoLayout(const Blackboard::Box& videoBox, bool dualVideo, bool dualVideoVertical);
    // Zoom 1.0, single video, no secondary camera, handset off, laser mode 2, no laser
    // request, no laser move; the other members keep their values.
    void ResetBlackboard();
    // Drops the queued actions; the consumer keeps running.
    void ClearCommandQueue();

    std::shared_ptr<const Blackboard> GetBlackboard() const { return m_blackboard; }
    std::shared_ptr<KZControllerCommandQueue> GetCommandQueue() const { return m_queue; }

private:
    bool IsReady() const;
    void Queue(int kind);

    mutable std::recursive_mutex m_mutex;  // held by every operation; callers' threads
    std::shared_ptr<Blackboard> m_blackboard;
    std::shared_ptr<KZActionFactory> m_factory;
    std::shared_ptr<KZControllerCommandQueue> m_queue;
};
