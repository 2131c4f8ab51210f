#pragma once
// The machine's audio endpoints and video-capture devices, in place of the multimedia-device
// enumerator, the audio policy configuration and the video-input device enumeration.
//
// Two sources: the machine's real devices, read only (ALSA's /proc/asound/pcm for the audio
// endpoints, video4linux's /sys/class/video4linux for the cameras; nothing is listed where
// Linux gives neither), which is what the station sees; or a script that tests set. The
// default-endpoint setter is recorded and answers what really happened: the machine's
// defaults cannot be changed from here (false), a scripted one changes when the id is listed.
//
// Any thread; one lock.

#include <string>
#include <vector>

namespace media_devices {

enum class Flow { Render, Capture };

struct AudioEndpoint {
    std::string id;            // stable identifier
    std::string friendlyName;  // what the user sees
    bool readable = true;      // false: the id, property store or name cannot be read
};

struct Script {
    std::vector<AudioEndpoint> capture;  // in the system's collection order
    std::vector<AudioEndpoint> render;
    std::string defaultCapture;  // endpoint id; empty: no default
    std::string defaultRender;
    std::vector<std::string> cameras;  // enumeration order
    bool policyAvailable = true;       // false: the policy object cannot be made
};

// The active endpoints of one flow, in the system's order.
std::vector<AudioEndpoint> ActiveEndpoints(Flow flow);
// The id of the flow's default console endpoint; empty when there is none.
std::string DefaultEndpointId(Flow flow);
// Makes the endpoint the default of its flow (console role). True only when it became so.
bool SetDefaultEndpoint(const std::string& id);
// Video-input devices by name, in enumeration order.
std::vector<std::string> VideoInputDevices();

// ---- test-control surface ----
void SetScript(Script script);
// Back to the machine's devices, read below root ("" = "/"; tests point it at a fake tree).
void UseSystemDevices(const std::string& root = "");
// Every SetDefaultEndpoint call: "<id> -> true|false".
std::vector<std::string> DefaultEndpointCalls();

}  // namespace media_devices
