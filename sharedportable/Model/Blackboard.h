#pragma once
// The robot controller's shared state. KZController writes it (on the thread that calls the
// controller); each robot action copies the values it needs when it is made. Nothing makes
// several members change together.

#include "sharedportable/Model/Property.h"

class KZController;

// The kind of laser request.
enum LaserMsg : int {
    LASER_MSG_MODE = 0,        // set the laser mode
    LASER_MSG_MOVE_DIFF = 1,   // move by a difference
    LASER_MSG_MOVE_POINT = 2,  // move to a point
    LASER_MSG_NONE = 3,        // no request
};

// The robot's laser-pointer mode number.
using LaserModes = int;

struct Blackboard {
    // Coordinates are in the video window's space: pixels, the video box's left and top at 0.
    struct Destination {
        double x = 0;
        double y = 0;
        bool operator==(const Destination&) const = default;
    };
    struct Box {
        double left = 0;
        double top = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Box&) const = default;
    };
    enum ScaleType : int {
        ZOOM_SCALE = 0,     // zoom by a factor ("-ZoomScale")
        ZOOM_TO_VALUE = 1,  // zoom to an absolute value ("-ZoomToValue")
    };

    template <class T>
    using Value = GetOnlyProperty<T, KZController, MT_SYNCH>;

    Value<Destination> m_destination;
    Value<Box> m_videoBox;
    Value<Box> m_zoomBox;
    Value<double> m_zoomValue;
    Value<ScaleType> m_zoomScaleType{ZOOM_SCALE};
    Value<bool> m_handsetEnabled;
    Value<LaserMsg> m_laserMessage{LASER_MSG_MODE};
    Value<LaserModes> m_laserMode;
    Value<Destination> m_laserDestination;
    Value<bool> m_laserMoveFlag;
    Value<bool> m_dualVideo;
    Value<bool> m_dualVideoVertical;
    Value<bool> m_zoomSecondaryCamera;
};
