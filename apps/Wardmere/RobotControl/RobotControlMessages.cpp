/*
 * Turns window message parameters into robot text lines and sends each one straight away through
 * KZAction::SendCommand. Every handler decodes its parameters, has a line builder make the text,
 * and passes it to Send. Floating-point values travel as raw bit patterns inside the integer
 * parameters, so the Pack and Unpack functions must stay exact inverses.
 */
#include "apps/Wardmere/RobotControl/RobotControlMessages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Anvelle/Logger.h"
#include "Farrowby/Farrowby.h"
#include "sharedportable/Model/KZAction.h"

namespace robot_control {
namespace {
double UnpackDouble(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
// The float sits in the low 32 bits, as PackFloat leaves it; the upper half is ignored.
float UnpackFloat(std::uint64_t bits) {
    const std::uint32_t low = static_cast<std::uint32_t>(bits);
    float value;
    std::memcpy(&value, &low, sizeof value);
    return value;
}
void Send(const std::string& line) {
    KZAction::SendCommand(line);
}
}  // namespace

// Copies the bits rather than converting the number, which would lose the fraction. All 64 bits
// are needed, so WPARAM must be that wide.
WPARAM PackDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<WPARAM>(bits);
}

WPARAM PackFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<WPARAM>(bits);
}

// The index is streamed as given, and 0 is a valid one: only an empty optional selects the
// headMoveDelta form.
std::string HeadMoveLine(double x, double y, std::optional<int> ptzCameraIndex) {
    std::ostringstream line;
    if (ptzCameraIndex)
        line << "ptz -cameraIndex " << *ptzCameraIndex << " -ptzPos " << x << " " << y;
    else
        line << "headMoveDelta " << x << " " << y;
    return line.str();
}

std::string LaserModeLine(int mode) {
    return "laser -mode " + std::to_string(mode) + "\n";
}

// Four decimals are always written: 0.5 and 0.25 give "laser -lpPos 0.5000 0.2500" and a newline.
std::string LaserPositionLine(float x, float y) {
    char line[96];
    std::snprintf(line, sizeof line, "laser -lpPos %.4f %.4f\n", static_cast<double>(x),
                  static_cast<double>(y));
    return line;
}

std::string LaserRequestLine(WPARAM kind) {
    switch (kind) {
        case 0:
            return "laser -statusReq all";
        case 1:
            return "laser -statusReq mode";
        case 2:
            return "laser -statusReq lpPos";
        default:
            return {};
    }
}

// Four unsigned 16-bit numbers are taken low word first, and the camera index goes out one higher.
// Index 0 with w = 0x00200010 and l = 0x00400030 gives "cvlControl -zoomrectangle 1 16 32 48 64".
std::string ZoomRectangleLine(int remoteCameraIndex, WPARAM w, LPARAM l) {
    const auto word = [](std::uint64_t v, int shift) {
        return std::to_string((v >> shift) & 0xFFFF);
    };
    const auto wBits = static_cast<std::uint64_t>(w);
    const auto lBits = static_cast<std::uint64_t>(l);
    return "cvlControl -zoomrectangle " + std::to_string(remoteCameraIndex + 1) + " " +
           word(wBits, 0) + " " + word(wBits, 16) + " " + word(lBits, 0) + " " + word(lBits, 16);
}

// The engine is asked about the camera only if the auxiliary tab exists. Otherwise the index stays
// empty and the plain head move is sent.
void OnHeadMoveMessage(WPARAM w, LPARAM l, int camera, bool auxTabExists, const Farrowby& engine) {
    std::optional<int> ptzIndex;
    if (auxTabExists && engine.IsRemoteCameraPTZ(camera))
        ptzIndex = engine.GetRemoteCameraIndex(camera != 0);
    Send(HeadMoveLine(UnpackDouble(w), UnpackDouble(static_cast<std::uint64_t>(l)), ptzIndex));
}

void OnLaserModeMessage(WPARAM mode) {
    Send(LaserModeLine(static_cast<int>(mode)));
}

void OnLaserPositionMessage(WPARAM w, LPARAM l) {
    Send(LaserPositionLine(UnpackFloat(w), UnpackFloat(static_cast<std::uint64_t>(l))));
}

void OnLaserRequestMessage(WPARAM kind) {
    const std::string line = LaserRequestLine(kind);
    // An empty line marks an unknown kind, which is logged and never sent.
    if (line.empty()) {
        QX_LOG("OnLaserRequestMessage(): wParam is \"%s\" : %d\n", "INVALID",
               static_cast<int>(kind));
        return;
    }
    Send(line);
    QX_LOG("OnLaserRequestMessage(): sent message to robot \"%s\"\n", line.c_str());
}

LRESULT OnZoomRectangleMessage(WPARAM w, LPARAM l, int remoteCameraIndex) {
    Send(ZoomRectangleLine(remoteCameraIndex, w, l));
    return 1;
}

}  // namespace robot_control
