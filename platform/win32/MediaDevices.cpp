/*
 * Answers queries for audio endpoints and cameras from a script when one is set, and otherwise by
 * parsing the proc and sys trees below a root. The script, the root and the record of setter calls
 * share one state under one mutex, which the public functions hold throughout while the parsing
 * helpers take no lock. System devices are read again on each query, so nothing is cached.
 */
#include "win32/MediaDevices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "Anvelle/Logger.h"

namespace media_devices {
namespace {

namespace fs = std::filesystem;

struct State {
    std::mutex mutex;
    std::optional<Script> script;  // empty: the machine's devices
    std::string root;
    std::vector<std::string> calls;
};
State& TheState() {
    static State state;
    return state;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A file that can't be opened gives "", the same as an empty first line.
std::string ReadLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return Trim(line);
}

// "/proc/asound/cards": " 0 [PCH            ]: HDA-Intel - HDA Intel PCH" gives card 0's
// long name from the text after " - ".
std::map<int, std::string> AlsaCardNames(const fs::path& root) {
    std::map<int, std::string> names;
    // The path has no leading slash because operator/ would drop root for an absolute one.
    std::ifstream in(root / "proc/asound/cards");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int card = -1;
        // Lines that don't start with a number continue the previous card's entry; the bracket
        // test also drops continuation lines whose text begins with a digit.
        if (!(fields >> card) || line.find('[') == std::string::npos) continue;
        const auto dash = line.find(" - ");
        // The spaces around the dash matter: in the example the hyphen of "HDA-Intel" is passed
        // over, and the name is "HDA Intel PCH".
        if (dash != std::string::npos) names[card] = Trim(line.substr(dash + 3));
    }
    return names;
}

// "/proc/asound/pcm": "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1".
// The first device of the first card is ALSA's default.
std::vector<AudioEndpoint> AlsaEndpoints(const fs::path& root, Flow flow) {
    const std::map<int, std::string> cards = AlsaCardNames(root);
    std::vector<AudioEndpoint> endpoints;
    std::ifstream in(root / "proc/asound/pcm");
    std::string line;
    const char* wanted = flow == Flow::Capture ? "capture" : "playback";
    while (std::getline(in, line)) {
        int card = -1, device = -1;
        // %d reads decimal whatever the leading zeros, so "00-08:" gives card 0, device 8 and
        // later the id "hw:0,8".
        if (std::sscanf(line.c_str(), "%d-%d:", &card, &device) != 2) continue;
        std::vector<std::string> parts;
        // Splitting after the first colon turns the example into "ALC892 Analog", "ALC892 Analog",
        // "playback 1" and "capture 1".
        std::istringstream fields(line.substr(line.find(':') + 1));
        for (std::string part; std::getline(fields, part, ':');) parts.push_back(Trim(part));
        const bool listed = std::any_of(parts.begin(), parts.end(), [&](const std::string& p) {
            // A prefix match, since the direction is followed by a count. A device with both
            // directions is listed for either flow, under the same id.
            return p.rfind(wanted, 0) == 0;
        });
        if (!listed || parts.empty()) continue;
        std::string name = parts[0];
        // With the two example lines this gives "ALC892 Analog (HDA Intel PCH)". A card without a
        // long name leaves the device name alone.
        if (auto found = cards.find(card); found != cards.end()) name += " (" + found->second + ")";
        endpoints.push_back(
            {"hw:" + std::to_string(card) + "," + std::to_string(device), name, true});
    }
    return endpoints;
}

// One camera per video4linux device: its node of index 0 (the others carry metadata).
std::vector<std::string> V4lCameras(const fs::path& root) {
    // Directory order is unspecified, so the map sorts by number; sorting the node names as text
    // would put video10 before video2.
    std::map<int, std::string> byNumber;
    std::error_code error;
    // With the error argument a missing directory gives an empty loop instead of an exception.
    for (const auto& entry : fs::directory_iterator(root / "sys/class/video4linux", error)) {
        const std::string node = entry.path().filename().string();
        if (node.rfind("video", 0) != 0) continue;
        int number = -1;
        if (std::sscanf(node.c_str() + 5, "%d", &number) != 1) continue;
        const fs::path index = entry.path() / "index";
        // A node without an index file is kept; only a readable index other than 0 rules it out.
        if (fs::exists(index, error) && ReadLine(index) != "0") continue;
        const std::string name = ReadLine(entry.path() / "name");
        if (!name.empty()) byNumber[number] = name;
    }
    std::vector<std::string> cameras;
    for (const auto& [number, name] : byNumber) cameras.push_back(name);
    return cameras;
}

fs::path RootOf(const State& state) {
    return state.root.empty() ? fs::path("/") : fs::path(state.root);
}

}  // namespace

std::vector<AudioEndpoint> ActiveEndpoints(Flow flow) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    // Scripted endpoints are returned as set, including those marked unreadable.
    if (state.script) return flow == Flow::Capture ? state.script->capture : state.script->render;
    return AlsaEndpoints(RootOf(state), flow);
}

std::string DefaultEndpointId(Flow flow) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (state.script)
        return flow == Flow::Capture ? state.script->defaultCapture : state.script->defaultRender;
    const std::vector<AudioEndpoint> endpoints = AlsaEndpoints(RootOf(state), flow);
    // The first listed endpoint counts as the default, so this agrees with the order of
    // ActiveEndpoints.
    return endpoints.empty() ? std::string() : endpoints.front().id;
}

// Looks for the id among the scripted capture endpoints first and then the render ones, so an id
// in both lists changes only the capture default. Without a script, or with the policy
// unavailable, nothing changes and the answer is false.
bool SetDefaultEndpoint(const std::string& id) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    bool changed = false;
    if (state.script && state.script->policyAvailable) {
        auto listed = [&id](const std::vector<AudioEndpoint>& list) {
            return std::any_of(list.begin(), list.end(),
                               [&id](const AudioEndpoint& e) { return e.readable && e.id == id; });
        };
        if (listed(state.script->capture)) {
            state.script->defaultCapture = id;
            changed = true;
        } else if (listed(state.script->render)) {
            state.script->defaultRender = id;
            changed = true;
        }
    } else if (!state.script) {
        QX_LOG("The machine's default audio endpoint is not changed from here (%s).", id.c_str());
    }
    // Refused calls are recorded too, so tests can see attempts that changed nothing.
    state.calls.push_back(id + " -> " + (changed ? "true" : "false"));
    return changed;
}

std::vector<std::string> VideoInputDevices() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (state.script) return state.script->cameras;
    return V4lCameras(RootOf(state));
}

void SetScript(Script script) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.script = std::move(script);
    // Each change of source starts a new record, so read DefaultEndpointCalls before switching.
    state.calls.clear();
}

void UseSystemDevices(const std::string& root) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.script.reset();
    state.root = root;
    state.calls.clear();
}

std::vector<std::string> DefaultEndpointCalls() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.calls;
}

}  // namespace media_devices
