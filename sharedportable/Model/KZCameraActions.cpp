/*
 * Turns copied Blackboard values into the text lines that steer the camera head. Each action works
 * in two steps: BuildLine formats the copies without side effects, and Act passes the result to
 * KZAction::SendCommand. With two video sources, the builders for box zoom, reset view and
 * click-home also work out which camera is meant from where the request lies in the video box,
 * while zoom takes that choice ready-made.
 */
#include "sharedportable/Model/KZCameraActions.h"

#include "Anvelle/Logger.h"
#include "sharedportable/Model/RobotActionNames.h"
#include "sharedportable/Model/RobotLineFormat.h"

using namespace RobotActionNames;
namespace Fmt = RobotLineFormat;

// Each Get locks its own member only, so a write by the controller between two of them can mix
// older and newer values.
KZBoxZoomAction::KZBoxZoomAction(const Blackboard& b)
    : m_videoBox(b.m_videoBox.Get()),
      m_zoomBox(b.m_zoomBox.Get()),
      m_dualVideo(b.m_dualVideo.Get()),
      m_dualVideoVertical(b.m_dualVideoVertical.Get()) {}

// Example, stacked: video box 0, 0, 640 x 480 and zoom box left 100, top 300, 50 x 40 give
// "BoxZoom 0 240 640 1280 765 80 60 100 740 790 1": the video box's top, bottom, left and right,
// then the zoom box's centre x and y, top, bottom, left and right, then the camera flag.
std::string KZBoxZoomAction::BuildLine() const {
    double vl = m_videoBox.left, vt = m_videoBox.top, vw = m_videoBox.width, vh = m_videoBox.height;
    double zl = m_zoomBox.left, zt = m_zoomBox.top;
    const double zw = m_zoomBox.width, zh = m_zoomBox.height;
    bool camera = false;
    // The comparisons use the zoom box's coordinates as they are, not relative to vl or vt.
    if (m_dualVideo && m_dualVideoVertical) {
        const double half = vh * 0.5;
        vh = half;
        camera = zt > half;
        // A request in the lower half is written as if the second picture stood to the right of
        // the first: both boxes move right by one full width and the zoom box moves up by half the
        // height.
        if (camera) {
            vl += vw;
            zl += vw;
            zt -= half;
        }
    } else if (m_dualVideo) {
        const double half = vw * 0.5;
        vw = half;
        camera = zl > half;
        // Side by side, the zoom box already lies in the right half, so only the video box moves.
        // With a width of 640 and zl 400, the video box becomes 320 to 640 and zl stays 400.
        if (camera) vl += half;
    }
    std::string line = kBoxZoom + " " + Fmt::Coordinate(vt) + " " + Fmt::Coordinate(vh + vt) + " " +
                       Fmt::Coordinate(vl) + " " + Fmt::Coordinate(vw + vl) + " ";
    // Only the width decides. The four zeros stand in for the box edges, so both forms have the
    // same number of fields and the camera flag keeps its place.
    if (zw < 1) {  // a click
        line += Fmt::Coordinate(zl) + " " + Fmt::Coordinate(zt) + " 0 0 0 0";
    } else {
        line += Fmt::Coordinate(zw * 0.5 + zl) + " " + Fmt::Coordinate(zh * 0.5 + zt) + " " +
                Fmt::Coordinate(zt) + " " + Fmt::Coordinate(zh + zt) + " " + Fmt::Coordinate(zl) +
                " " + Fmt::Coordinate(zl + zw);
    }
    return line + " " + Fmt::Flag(camera);
}

bool KZBoxZoomAction::Act() {
    return SendCommand(BuildLine());
}

KZResetViewAction::KZResetViewAction(const Blackboard& b)
    : m_destination(b.m_destination.Get()),
      m_videoBox(b.m_videoBox.Get()),
      m_dualVideo(b.m_dualVideo.Get()),
      m_dualVideoVertical(b.m_dualVideoVertical.Get()) {}

std::string KZResetViewAction::BuildLine() const {
    bool camera = false;
    // The comparison is strict, so a point exactly on the middle line belongs to the first camera:
    // in a box 640 wide, x 320 gives 0 and 321 gives 1.
    if (m_dualVideo)
        camera = m_dualVideoVertical ? m_destination.y > m_videoBox.height * 0.5
                                     : m_destination.x > m_videoBox.width * 0.5;
    return kRobotHeadControl + " " + kResetViewSwitch + " " + Fmt::Flag(camera);
}

bool KZResetViewAction::Act() {
    return SendCommand(BuildLine());
}

KZZoomAction::KZZoomAction(const Blackboard& b)
    : m_zoomValue(b.m_zoomValue.Get()),
      m_scaleType(b.m_zoomScaleType.Get()),
      m_secondaryCamera(b.m_zoomSecondaryCamera.Get()) {}

std::string KZZoomAction::BuildLine() const {
    std::string switchWord;
    // An absolute value goes out whatever its sign; only a factor has to be above 0. Any other
    // scale type also ends in the empty line.
    if (m_scaleType == Blackboard::ZOOM_TO_VALUE)
        switchWord = kZoomToValueSwitch;
    else if (m_scaleType == Blackboard::ZOOM_SCALE && m_zoomValue > 0)  // false for NaN
        switchWord = kZoomScaleSwitch;
    else
        return std::string();
    return kRobotHeadControl + " " + switchWord + " " + Fmt::ZoomValue(m_zoomValue) + " " +
           Fmt::Flag(m_secondaryCamera);
}

bool KZZoomAction::Act() {
    const std::string line = BuildLine();
    if (line.empty()) return false;
    QX_LOG("Sending command: %s", line.c_str());
    return SendCommand(line);
}

// The mode does not come from the Blackboard: it stays 0 until SetMode is called, which must
// happen before the line is built.
KZHomeHeadAction::KZHomeHeadAction(const Blackboard& b)
    : m_destination(b.m_destination.Get()),
      m_videoBox(b.m_videoBox.Get()),
      m_dualVideo(b.m_dualVideo.Get()) {}

std::string KZHomeHeadAction::BuildLine() const {
    switch (m_mode) {
        case 1:
            return kGotoHomePosition + " 2";
        case 2:
            return kLookSideToSide;
        case 3:
            return kLookShoulder;
        default: {
            // Stacked or not, the second camera is the right half here.
            const bool camera = m_dualVideo && m_destination.x > m_videoBox.width * 0.5;
            return kGotoHomePosition + " 0 " + Fmt::Flag(camera);
        }
    }
}

bool KZHomeHeadAction::Act() {
    return SendCommand(BuildLine());
}

// Needs no action object or Blackboard; both numbers go into the line as the caller gives them.
bool KZHomeHeadAction::SendGotoHomePosition(int positionIndex, int view) {
    return SendCommand(kGotoHomePosition + " " + std::to_string(positionIndex) + " " +
                       std::to_string(view));
}
