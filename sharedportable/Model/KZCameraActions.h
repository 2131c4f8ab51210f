#pragma once
// The robot actions of the camera head: box zoom, reset view, zoom and home head. When two
// video sources are shown, the second is the right half of the video box (side by side) or
// the lower half (stacked); the camera flag says which one a request is for.

#include <memory>

#include "sharedportable/Model/Blackboard.h"
#include "sharedportable/Model/KZAction.h"

class KZBoxZoomAction : public KZAction {
public:
    explicit KZBoxZoomAction(const Blackboard& blackboard);
    ~KZBoxZoomAction() override = default;
    bool Act() override;
    std::string BuildLine() const;

private:
    Blackboard::Box m_videoBox;
    Blackboard::Box m_zoomBox;
    bool m_dualVideo;
    bool m_dualVideoVertical;
};

class KZResetViewAction : public KZAction {
public:
    explicit KZResetViewAction(const Blackboard& blackboard);
    ~KZResetViewAction() override = default;
    bool Act() override;
    std::string BuildLine() const;

private:
    Blackboard::Destination m_destination;
    Blackboard::Box m_videoBox;
    bool m_dualVideo;
    bool m_dualVideoVertical;
};

class KZZoomAction : public KZAction {
public:
    explicit KZZoomAction(const Blackboard& blackboard);
    ~KZZoomAction() override = default;
    bool Act() override;
    // Empty when nothing is to be sent (a factor that is not above 0).
    std::string BuildLine() const;

private:
    double m_zoomValue;
    Blackboard::ScaleType m_scaleType;
    bool m_secondaryCamera;
};

class KZHomeHeadAction : public KZAction {
public:
    explicit KZHomeHeadAction(const Blackboard& blackboard);
    ~KZHomeHeadAction() override = default;
    bool Act() override;
    std::string BuildLine() const;

    // 0 click-home (and any other value but 1 to 3), 1 the stored home, 2 look side to
    // side, 3 look over the shoulder. Set by the controller after the factory made it.
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }

    // The drive-control go-home callback: sends "gotoHomePosition <position> <view>" at once
    // (outside the controller's queue); true when the connection manager took the line.
    static bool SendGotoHomePosition(int positionIndex, int view);

private:
    Blackboard::Destination m_destination;
    Blackboard::Box m_videoBox;
    bool m_dualVideo;
    int m_mode = 0;
};
