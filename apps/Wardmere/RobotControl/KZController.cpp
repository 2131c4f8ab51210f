/*
 * Accepts requests for the head, zoom, laser and handset and hands each one to a background
 * consumer as a queued action. An operation takes the mutex, leaves without effect if Start has
 * not made the objects, writes its arguments to the shared Blackboard, then has the factory build
 * the action that goes into the queue. Write, build and push stay under one lock, because the next
 * request may reuse the same Blackboard members. SetVideoLayout and ResetBlackboard change the
 * Blackboard alone, and ClearCommandQueue touches the queue alone.
 */
#include "apps/Wardmere/RobotControl/KZController.h"

#include "Anvelle/Logger.h"
#include "apps/Wardmere/RobotControl/KZControllerCommandQueue.h"
#include "sharedportable/Model/KZActionFactory.h"
#include "sharedportable/Model/KZCameraActions.h"

namespace {
const char* const kQueueName = "KZControllerCommandQueue";
const SynchronizationObject::Timeout kPopTimeoutMs = 1000;
}  // namespace

KZController::KZController() = default;

// Waiting commands are dropped before Stop, so they are not left for the consumer to work through.
// The mutex is held only inside ClearCommandQueue, not while Stop runs. The factory and the
// Blackboard are let go after the queue whose actions were built from them.
KZController::~KZController() {
    ClearCommandQueue();
    if (m_queue) m_queue->Stop();
    m_queue.reset();
    m_factory.reset();
    m_blackboard.reset();
}

// Each object is made only if it is still missing, so a call after a failure keeps what exists and
// tries the rest again.
bool KZController::Start() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_blackboard) {
        m_blackboard = std::make_shared<Blackboard>();
        // Locks m_mutex a second time on this thread, which works because the mutex is recursive.
        ResetBlackboard();
    }
    if (!m_blackboard) return false;
    bool result = true;
    if (!m_factory) m_factory = std::make_shared<KZActionFactory>();
    if (!m_factory) result = false;
    if (result && !m_queue) {
        m_queue = std::make_shared<KZControllerCommandQueue>(kQueueName, kPopTimeoutMs, 0);
        result = m_queue->Start();
    } else if (result && m_queue) {
        // Makes nothing when the queue runs; retries a queue whose start failed, so that a
        // second call never reports a consumer that does not exist.
        result = m_queue->Start();
    }
    if (!result) QX_LOG("%s", "ERROR: the command queue's consumer thread did not start.");
    return result;
}

// Tests that the three objects exist, not that the consumer is running. It takes no lock itself,
// so callers hold m_mutex.
bool KZController::IsReady() const {
    return m_blackboard && m_factory && m_queue;
}

// Call with m_mutex held and IsReady true: the factory and the queue are used without a check. The
// Blackboard values for the action must already be written, since CreateAction is given the
// Blackboard here.
void KZController::Queue(int kind) {
    std::shared_ptr<KZAction> action = m_factory->CreateAction(kind, m_blackboard);
    m_queue->Push(std::make_shared<KZControllerQueueCommand>(std::move(action)));
}

// Builds its action itself instead of calling Queue, because the mode belongs to the action and
// not to the Blackboard.
void KZController::HomeHead(double x, double y, int mode) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return;
    m_blackboard->m_destination.SetByOwner({x, y});
    std::shared_ptr<KZAction> action =
        m_factory->CreateAction(KZActionFactory::HOME_HEAD, m_blackboard);
    // The mode has to be set before the push; afterwards the consumer thread may already be
    // running the action.
    if (auto* home = dynamic_cast<KZHomeHeadAction*>(action.get())) home->SetMode(mode);
    m_queue->Push(std::make_shared<KZControllerQueueCommand>(std::move(action)));
}

// Uses the same m_destination as HomeHead; the action kind tells the two requests apart.
void KZController::ResetView(double x, double y) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return;
    m_blackboard->m_destination.SetByOwner({x, y});
    Queue(KZActionFactory::RESET_VIEW);
}

// The flipped state is stored before the action is built. A result of false therefore means either
// that the handset is now off or that nothing was done.
bool KZController::ToggleHandset() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return false;
    const bool enabled = !m_blackboard->m_handsetEnabled.Get();
    m_blackboard->m_handsetEnabled.SetByOwner(enabled);
    Queue(KZActionFactory::TOGGLE_HANDSET);
    return enabled;
}

// Only camera 1 selects the secondary camera; any other number clears the flag. ZoomScale(2.0, 1)
// writes true, 2.0 and ZOOM_SCALE before queuing.
void KZController::ZoomScale(double factor, short camera) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return;
    m_blackboard->m_zoomSecondaryCamera.SetByOwner(camera == 1);
    m_blackboard->m_zoomValue.SetByOwner(factor);
    m_blackboard->m_zoomScaleType.SetByOwner(Blackboard::ZOOM_SCALE);
    Queue(KZActionFactory::ZOOM);
}

// Queues the same ZOOM kind as ZoomScale; m_zoomScaleType alone says whether the number is a
// factor or a target value.
void KZController::ZoomToValue(const double& value, bool secondaryCamera) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return;
    m_blackboard->m_zoomSecondaryCamera.SetByOwner(secondaryCamera);
    m_blackboard->m_zoomValue.SetByOwner(value);
    m_blackboard->m_zoomScaleType.SetByOwner(Blackboard::ZOOM_TO_VALUE);
    Queue(KZActionFactory::ZOOM);
}

// The laser operations share the LASER kind, so m_laserMessage must be written each time to say
// which request this is.
void KZController::SetLaserMode(int mode) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return;
    m_blackboard->m_laserMode.SetByOwner(mode);
    m_blackboard->m_laserMessage.SetByOwner(LASER_MSG_MODE);
    Queue(KZActionFactory::LASER);
}

// Of the two laser moves, this is the one that sets m_laserMoveFlag; LaserMovePoint leaves the
// flag as it stands.
void KZController::LaserMoveDiff(const Blackboard::Destination& difference,
                                 const Blackboard::Box& videoBox, bool moveFlag) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return;
    m_blackboard->m_laserDestination.SetByOwner(difference);
    m_blackboard->m_laserMoveFlag.SetByOwner(moveFlag);
    m_blackboard->m_videoBox.SetByOwner(videoBox);
    m_blackboard->m_laserMessage.SetByOwner(LASER_MSG_MOVE_DIFF);
    Queue(KZActionFactory::LASER);
}

void KZController::LaserMovePoint(const Blackboard::Destination& point,
                                  const Blackboard::Box& videoBox) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return;
    m_blackboard->m_laserDestination.SetByOwner(point);
    m_blackboard->m_videoBox.SetByOwner(videoBox);
    m_blackboard->m_laserMessage.SetByOwner(LASER_MSG_MOVE_POINT);
    Queue(KZActionFactory::LASER);
}

void KZController::BoxZoom(double left, double top, double width, double height) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return;
    m_blackboard->m_zoomBox.SetByOwner({left, top, width, height});
    Queue(KZActionFactory::BOX_ZOOM);
}

// A point is passed on as a box of no size: BoxZoom(0.5, 0.25) stores {0.5, 0.25, 0, 0}. The
// four-argument form takes the lock and checks readiness.
void KZController::BoxZoom(double x, double y) {
    BoxZoom(x, y, 0, 0);
}

void KZController::KeepAlive() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsReady()) return;
    Queue(KZActionFactory::KEEP_ALIVE);
}

// Needs only the Blackboard, not the factory or the queue, as no action is built.
void KZController::SetVideoLayout(const Blackboard::Box& videoBox, bool dualVideo,
                                  bool dualVideoVertical) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_blackboard) return;
    m_blackboard->m_videoBox.SetByOwner(videoBox);
    m_blackboard->m_dualVideo.SetByOwner(dualVideo);
    m_blackboard->m_dualVideoVertical.SetByOwner(dualVideoVertical);
}

void KZController::ResetBlackboard() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_blackboard) return;
    m_blackboard->m_zoomValue.SetByOwner(1.0);
    m_blackboard->m_dualVideo.SetByOwner(false);
    m_blackboard->m_zoomSecondaryCamera.SetByOwner(false);
    m_blackboard->m_handsetEnabled.SetByOwner(false);
    m_blackboard->m_laserMode.SetByOwner(2);
    m_blackboard->m_laserMessage.SetByOwner(LASER_MSG_NONE);
    m_blackboard->m_laserMoveFlag.SetByOwner(false);
}

// Does nothing before Start. Holding the lock keeps the other operations from pushing while the
// queue is emptied.
void KZController::ClearCommandQueue() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_queue) m_queue->Clear();
}
