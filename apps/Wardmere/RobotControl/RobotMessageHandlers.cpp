/*
 * Handles the robot's text messages during a session: sensor descriptions and readings, laser
 * settings, input panel commands, battery warnings, network changes and video signalling.
 * GallwentHandlers supplies the table of names and handlers; a sensor reading is parsed by its
 * client, whose callback comes back through g_active to the member that posts or shares the value.
 * Messages may arrive in an awkward order, so readings that precede their description, and a
 * battery charge that precedes the configuration, are held. What is held carries a session number
 * and is dropped once that session is over.
 */
#include "apps/Wardmere/RobotControl/RobotMessageHandlers.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Anvelle/RobotState.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QxRobotConfig.h"
#include "Farrowby/AuxVideoCommandQueue.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Jandrel/JandrelMessages.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "apps/Wardmere/RobotControl/RobotLineWords.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "sharedportable/SensorSystemKZ.h"

// Set by several of the handlers below, and cleared by none of them.
std::atomic<bool> g_robotMessageSeen{false};
// Written at the end of BatteryUps. It is also true when the configuration reports no battery,
// whatever the client said.
std::atomic<bool> g_upsPluggedIn{false};

namespace {

RobotMessageHandlers* g_active = nullptr;  // set once by Install, before any message

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// The value goes to the INI writer as it is, so callers check robot text first, with IsLaserNumber
// or ValidNetworkType.
void WriteVideoSetup(const std::string& key, const std::string& value) {
    IniUtils::WriteValue(IniUtils::IniFile::GetVideoIniPath(), "Setup", key, value);
}

// The sensor client's callback is given the client but no handler object, so each trampoline finds
// the object through g_active. With none installed the reading is still parsed but goes no
// further.
void UpsTrampoline(SensorClient* c) {
    if (g_active) g_active->BatteryUps(c);
}
void TavlowTrampoline(SensorClient* c) {
    if (g_active) g_active->BatteryTavlow(c);
}
void SignalTrampoline(SensorClient* c) {
    if (g_active) g_active->Signal(c);
}
void PanTiltTrampoline(SensorClient* c) {
    if (g_active) g_active->PanTilt(c);
}

// Pairs a parameter name in the robot's line with the key it is written under in the video INI.
// Names not in the table are never written.
struct LaserKey {
    const char* name;
    const char* key;
};
constexpr LaserKey kLaserKeys[] = {{"lPanMaxDeflect", "LaserPanMaxDeflect"},
                                   {"lTiltMaxDeflectUp", "LaserTiltMaxDeflectUp"},
                                   {"lTiltMaxDeflectDown", "LaserTiltMaxDeflectDown"},
                                   {"xOffset", "LaserXOffset"},
                                   {"yOffset", "LaserYOffset"},
                                   {"fovTiltAngle", "FovTiltAngle"}};

}  // namespace

RobotMessageHandlers::RobotMessageHandlers(Dependencies dependencies)
    : m_deps(std::move(dependencies)) {}

// The pointer is cleared only if it is this object's own, so destroying one instance does not
// disconnect another installed after it.
RobotMessageHandlers::~RobotMessageHandlers() {
    if (g_active == this) g_active = nullptr;
}

void RobotMessageHandlers::Install() {
    g_active = this;
}

// The returned handlers capture this, so the object must outlive every use of them.
std::vector<std::pair<std::string, Gallwent::MessageHandler>>
RobotMessageHandlers::GallwentHandlers() {
    // Each message first forgets what was held for an ended session, then applies a battery
    // reading held back for the session's robot configuration, once the configuration says the
    // robot has a battery.
    const auto text =
        [this](void (RobotMessageHandlers::*handler)(const char*)) -> Gallwent::MessageHandler {
        return [this, handler](const char* arguments, const char*, unsigned) {
            ApplyHeldBattery();
            (this->*handler)(arguments);
        };
    };
    // deviceData and deviceEvent have their own lambdas because they also need the payload and its
    // length, which the text wrapper leaves out.
    return {
        {"ss", text(&RobotMessageHandlers::SensorState)},
        {"sensorGroup", text(&RobotMessageHandlers::SensorGroup)},
        {"deviceData",
         [this](const char* a, const char* p, unsigned n) {
             ApplyHeldBattery();
             DeviceData(a, p, n);
         }},
        {"deviceEvent",
         [this](const char* a, const char* p, unsigned n) {
             ApplyHeldBattery();
             DeviceEvent(a, p, n);
         }},
        {"keepalive", text(&RobotMessageHandlers::Keepalive)},
        {"laser", text(&RobotMessageHandlers::LaserPointer)},
        {"inputPanel", text(&RobotMessageHandlers::InputPanel)},
        {"criticalBattery", text(&RobotMessageHandlers::CriticalBattery)},
        {"nearToCriticalBattery", text(&RobotMessageHandlers::NearToCriticalBattery)},
        {"criticalBatteryShutdown", text(&RobotMessageHandlers::CriticalBatteryShutdown)},
        {Mervalt::CommandString(0), text(&RobotMessageHandlers::NetworkManagement)},
        {"BoxZoom", text(&RobotMessageHandlers::BoxZoom)},
        {"webrtc2qxrtp", text(&RobotMessageHandlers::WebRtcToQxRtp)},
    };
}

// ---- sensors ----

void RobotMessageHandlers::SensorGroup(const char* text) {
    g_robotMessageSeen = true;
    QX_LOG("Received sensor group message: %s\n", text ? text : "");
    RobotLineWords words(text);
    std::string type;
    // Nothing can be created without a type word or a sensor system, but the message has already
    // counted as seen.
    if (!words.Next(type) || !m_deps.sensorSystem) return;
    std::shared_ptr<SensorClient> client = m_deps.sensorSystem->CreateSensorClient(type, nullptr);
    if (!client) return;
    std::string rest = words.Rest();
    // ParseDefinition is given a writable, terminated copy rather than the string's own storage.
    std::vector<char> buffer(rest.begin(), rest.end());
    buffer.push_back('\0');
    if (!client->ParseDefinition(buffer.data())) return;
    const int kind = client->GetKind();
    // The first matching test wins. The battery tests need both bits: 0x204 selects the UPS
    // callback, while 0x4 alone matches none of the tests and gets no callback.
    if ((kind & 0x204) == 0x204)
        client->m_stateCallback = &UpsTrampoline;
    else if ((kind & 0x10004) == 0x10004)
        client->m_stateCallback = &TavlowTrampoline;
    else if (kind & 0x100)
        client->m_stateCallback = &SignalTrampoline;
    else if (kind & 0x10)
        client->m_stateCallback = &PanTiltTrampoline;
    else
        client->m_stateCallback = nullptr;
    // The callback is set before the client is added, so the first state that finds the client
    // also reaches its handler.
    m_deps.sensorSystem->AddSensorClient(client);
    // A reading of the group that came before its description in this session (a robot's lines
    // can cross) counts now.
    ForgetEndedSessions();
    // Entries of ended sessions have just been removed, so one found here belongs to the current
    // session.
    const auto held = m_heldStates.find(client->GetName());
    if (held == m_heldStates.end()) return;
    // Copied out because erasing the entry destroys its string. The entry goes before the reading
    // is applied, so it is used once.
    const std::string state = held->second.state;
    m_heldStates.erase(held);
    ApplyState(client, state);
}

void RobotMessageHandlers::SensorState(const char* text) {
    g_robotMessageSeen = true;
    // "battUPS 87 1" splits into the group "battUPS" and the message " 87 1", which keeps its
    // leading blank. A text of one word is all group, with an empty message.
    const std::string trimmed = Trim(text ? text : "");
    const size_t blank = trimmed.find_first_of(" \t");
    const std::string group = trimmed.substr(0, blank);
    std::string message = blank == std::string::npos ? std::string() : trimmed.substr(blank);
    // Outer line ends are already trimmed; this cuts at one inside the text, so only the first
    // line's values are parsed.
    if (const size_t lineEnd = message.find_first_of("\r\n"); lineEnd != std::string::npos)
        message.resize(lineEnd);
    const bool debug = m_deps.debugMode();
    if (group == "battUPS" || group == "battTavlow" || (group == "sig" && debug))
        QX_LOG("Sensor state (ss) message: group=%s message=[%s]", group.c_str(), message.c_str());
    if (!m_deps.sensorSystem) return;
    std::shared_ptr<SensorClient> client = m_deps.sensorSystem->FindSensorClient(group);
    if (!client) {
        // Not described yet: the latest reading waits for the description (a few groups), in
        // its session only.
        ForgetEndedSessions();
        const std::uint64_t session = CurrentSession();
        // A group already held takes the newer reading even when the table is full; only a further
        // name is turned away at kHeldGroups. Session 0 means no connection, and then nothing is
        // held.
        if (!group.empty() && session != 0 &&
            (m_heldStates.count(group) || m_heldStates.size() < kHeldGroups))
            m_heldStates[group] = HeldState{message, session};
        return;
    }
    ApplyState(client, message);
}

// Used for fresh and for held readings alike. The callback runs after ParseState on the same
// thread, so it reads the new values from the client.
void RobotMessageHandlers::ApplyState(const std::shared_ptr<SensorClient>& client,
                                      const std::string& state) {
    std::vector<char> buffer(state.begin(), state.end());
    buffer.push_back('\0');
    client->ParseState(buffer.data());
    if (client->m_stateCallback) client->m_stateCallback(client.get());
}

// With three results stored, a connected session is number 4; without a connection the answer is
// 0.
std::uint64_t RobotMessageHandlers::CurrentSession() {
    // The outcome of a connection is stored on this thread before the robot's first message of
    // the session: a new session always has a new count (one up, so that 0 stays "none").
    return Gallwent::Inst().IsConnected() ? LastOutboundConnection::ResultsStored() + 1 : 0;
}

// Without a connection everything held is dropped. Otherwise only what carries the current
// session's number stays, so one robot's reading cannot show up in the next robot's session.
void RobotMessageHandlers::ForgetEndedSessions() {
    const std::uint64_t session = CurrentSession();
    std::erase_if(m_heldStates, [session](const auto& held) {
        return session == 0 || held.second.session != session;
    });
    if (m_heldBattery && (session == 0 || m_heldBattery->session != session)) m_heldBattery.reset();
}

// Called before every registered handler, so a held charge appears with the first message after
// the configuration reports a battery. Until then it stays held, unless the session ends or a
// newer reading replaces it.
void RobotMessageHandlers::ApplyHeldBattery() {
    ForgetEndedSessions();
    if (!m_heldBattery || !m_deps.robotConfig().hasBattery()) return;
    // The reading as the robot gave it: its group may have been described again since, and a
    // fresh description holds no reading yet.
    const double percent = m_heldBattery->percent;
    // Emptied before posting, so the reading is shown once; the value was copied first because the
    // reset destroys it.
    m_heldBattery.reset();
    QX_LOG("batteryUPSSensorStateCallback() held pct = %f shown", percent);
    // Brought up to date so that the next BatteryUps call compares its reading with the one shown
    // here.
    m_upsPercent = percent;
    PostBatteryLevel(percent);
}

void RobotMessageHandlers::PostBatteryLevel(double percent) {
    // The view frees the double; a registered token instead of an address (MessagePayloads).
    auto& payloads = MessagePayloads::Process();
    const auto token =
        payloads.Register(session_messages::kBatteryLevel, std::make_unique<double>(percent));
    // If the post fails, no receiver will claim the token, so the double is taken back here and
    // freed instead of staying registered.
    if (!m_deps.outputs.PostView(session_messages::kBatteryLevel, token, 0))
        payloads.Take<double>(session_messages::kBatteryLevel, token);
}

// Posts each reading that arrives while connected. Unlike BatteryUps it does not ask the robot
// configuration whether there is a battery.
void RobotMessageHandlers::BatteryTavlow(SensorClient* base) {
    g_robotMessageSeen = true;
    auto* client = dynamic_cast<BatteryTavlowSensorClient*>(base);
    if (!client || !Gallwent::Inst().IsConnected()) return;
    const bool debug = m_deps.debugMode();
    if (debug) QX_LOG("%s", "batteryTavlowSensorStateCallback() entry...\n");
    const bool pluggedIn = client->IsPluggedIn();
    if (pluggedIn != m_tavlowPluggedIn) {
        m_tavlowPluggedIn = pluggedIn;
        QX_LOG("batteryTavlowSensorStateCallback() pluggedIn setting changed to %i.\n",
               pluggedIn ? 1 : 0);
    }
    const double pct = client->GetChargePercent();
    // The threshold limits the log and the remembered value, not the display. With 80.0
    // remembered, a reading of 80.005 is posted, but 80.0 is kept, so slow drift is logged once it
    // adds up to 0.01.
    if (std::fabs(pct - m_tavlowPercent) >= 0.01) {
        QX_LOG("batteryTavlowSensorStateCallback() latest pct = %f, curr pct = %f\n", pct,
               m_tavlowPercent);
        m_tavlowPercent = pct;
    }
    PostBatteryLevel(pct);
    if (debug) QX_LOG("batteryTavlowSensorStateCallback() setBatteryLevel( %f )...\n", pct);
}

// Handles the charge in one of two ways: with a battery in the configuration it is posted at once,
// without one it is held for ApplyHeldBattery. A reading of the wrong client type, or one outside
// a connection, changes neither the held value nor g_upsPluggedIn.
void RobotMessageHandlers::BatteryUps(SensorClient* base) {
    g_robotMessageSeen = true;
    auto* client = dynamic_cast<BatteryUPSSensorClient*>(base);
    if (!client || !Gallwent::Inst().IsConnected()) return;
    const bool debug = m_deps.debugMode();
    if (debug) QX_LOG("%s", "batteryUPSSensorStateCallback() entry...\n");
    bool pluggedIn = client->IsPluggedIn();
    // m_upsPluggedIn remembers what the client reported, before the value may be overridden below,
    // so a change is logged only when the robot's own report changes.
    if (pluggedIn != m_upsPluggedIn) {
        m_upsPluggedIn = pluggedIn;
        QX_LOG("batteryUPSSensorStateCallback() pluggedIn setting changed to %s.",
               pluggedIn ? "true" : "false");
    }
    if (m_deps.robotConfig().hasBattery()) {
        m_heldBattery.reset();  // this reading is newer
        const double pct = client->GetChargePercent();
        if (std::fabs(pct - m_upsPercent) >= 0.01) {
            QX_LOG("batteryUPSSensorStateCallback() latest pct = %f, curr pct = %f", pct,
                   m_upsPercent);
            m_upsPercent = pct;
        }
        PostBatteryLevel(pct);
        if (debug) QX_LOG("batteryUPSSensorStateCallback() setBatteryLevel( %f )...", pct);
    } else {
        if (debug) QX_LOG("%s", "batteryUPSSensorStateCallback() robotConfig says NO battery...");
        // Only the shared flag is affected: without a configured battery the robot counts as
        // plugged in.
        pluggedIn = true;
        // The session's configuration may not have come yet (the robot reports its battery as
        // soon as it is connected): the reading is shown once it says there is a battery.
        if (const std::uint64_t session = CurrentSession())
            m_heldBattery = HeldBattery{client->GetChargePercent(), session};
    }
    // Stored last, after the configuration had its say.
    g_upsPluggedIn = pluggedIn;
}

void RobotMessageHandlers::Signal(SensorClient* base) {
    g_robotMessageSeen = true;
    auto* client = dynamic_cast<SignalSensorClient*>(base);
    if (!client) return;
    // The cast drops any fraction, so the frame receives a whole number.
    const int strength = static_cast<int>(client->GetSignalStrength());
    m_deps.outputs.PostFrame(session_messages::kSignalStrength, 0, strength);
    // The remembered strength serves the debug log alone; the frame has been sent the value
    // whether or not it changed.
    if (m_deps.debugMode() && strength != m_signalStrength) {
        QX_LOG("signalSensorStateCallback() signalStrength = %d\n", strength);
        m_signalStrength = strength;
    }
}

void RobotMessageHandlers::PanTilt(SensorClient* base) {
    // The kind must equal KIND_PAN_TILT exactly, which is what the unchecked static_cast below
    // relies on. SensorGroup tests one bit only, so a client with further bits can arrive here and
    // is ignored.
    if (!base || base->GetKind() != SensorClient::KIND_PAN_TILT) return;
    auto* client = static_cast<PanTiltSensorClient*>(base);
    // Positions are fractions with 0.5 as the centre, turned into degrees either side of it. With
    // a range of 340, a pan of 0.75 gives 340 * 0.25 = 85, and 0.5 gives 0.
    const double pan = client->m_panDegreeRange * (client->GetPan() - 0.5);
    const double tilt = client->m_tiltDegreeRange * (client->GetTilt() - 0.5);
    bool changed = false;
    if (pan != m_pan || tilt != m_tilt) {
        m_pan = pan;
        m_tilt = tilt;
        changed = true;
    }
    // If this is skipped, m_extra2 and m_extra3 keep their last values and are written along with
    // a new pan or tilt.
    if (client->GetStateCount() > 2 && m_deps.robotConfig().hasSteerableHead()) {
        // Rounded to float precision before being compared and stored, so both sides of the
        // comparison have had the same rounding.
        const double v2 = static_cast<float>(client->GetValue(2));
        const double v3 = static_cast<float>(client->GetValue(3));
        if (v2 != m_extra2 || v3 != m_extra3) {
            m_extra2 = v2;
            m_extra3 = v3;
            changed = true;
        }
    }
    // All four values are written together, and only if at least one differs; an unchanged reading
    // causes no write.
    if (changed) m_deps.writeSharedHead(SharedHeadValues{m_pan, m_tilt, m_extra2, m_extra3});
}

// ---- keep-alive, laser, input panel, batteries ----

void RobotMessageHandlers::Keepalive(const char* text) {
    QX_LOG("keepaliveCallback: received keepAlive from Robot with session tick count %s\n",
           text ? text : "");
    g_robotMessageSeen = true;
}

// Looks for "-params" anywhere in the line and passes everything after it to WriteLaserParameters.
// Other words are stepped over.
void RobotMessageHandlers::LaserPointer(const char* text) {
    if (!text || !*text) return;
    RobotLineWords words(text);
    std::string word;
    while (words.Next(word)) {
        if (word != "-params") continue;
        // Rest does not move the reading position, so the loop goes on through the words of the
        // list itself.
        std::string list = words.Rest();
        if (list.size() > 1023) {
            QX_LOG("Received parameters message string length %zu exceeds %d.\n", list.size(),
                   1023);
            continue;
        }
        QX_LOG("Received laser parameters message <%s>", list.c_str());
        WriteLaserParameters(list);
    }
}

// Accepts an optional sign, digits and at most one point, 16 characters in all, with at least one
// digit. "-12.5" and ".5" pass; "1e3", "1.2.3" and a lone "-" do not.
bool RobotMessageHandlers::IsLaserNumber(const std::string& text) {
    if (text.empty() || text.size() > 16) return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        // The cast matters: isdigit is undefined for a negative char, which bytes above 127 can
        // be.
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// Reads the list as names followed by values and writes the known ones to the INI one by one.
// Pairs already written stay when a later one stops the loop.
void RobotMessageHandlers::WriteLaserParameters(const std::string& list) {
    RobotLineWords words(list.c_str());
    std::string name;
    // At most 31 words are looked at as names. An unknown name is skipped alone, so its value is
    // tried as a name next: "foo 1 xOffset 2.5" uses three looks and writes 2.5 under
    // LaserXOffset.
    for (int looked = 0; looked < 31 && words.Next(name); ++looked) {
        const LaserKey* known = nullptr;
        for (const LaserKey& entry : kLaserKeys)
            if (name == entry.name) known = &entry;
        if (!known) continue;
        std::string value;
        // A missing value, or key and value of more than 50 characters together, ends the whole
        // list. The 18 characters of LaserPanMaxDeflect leave room for 32. A value that is merely
        // not a number is skipped below and the list goes on.
        if (!words.Next(value) || value.size() + std::strlen(known->key) > 50) return;
        // The video program reads these keys as numbers; anything else (a word, or text that
        // would add keys) never reaches its INI.
        if (!IsLaserNumber(value)) {
            QX_LOG("Laser parameter %s skipped: value is not a number", known->name);
            continue;
        }
        WriteVideoSetup(known->key, value);
    }
}

void RobotMessageHandlers::InputPanel(const char* text) {
    QX_LOG("Robot \"inputPanel\" message= %s", text ? text : "");
    if (!text || !*text) return;
    // The commands take effect only in session role 1; in other roles the message is just logged.
    if (Gallwent::Inst().GetSessionRole() != 1) return;
    struct CameraVerb {
        const char* word;
        int kind;
    };
    static const CameraVerb kVerbs[] = {
        {"-addusbcamera", 0},    {"-removeusbcamera", 1},         {"-renameusbcamera", 2},
        {"-selectusbcamera", 3}, {"-showhideselectusbcamera", 4}, {"-updatecameraidentifier", 5}};
    RobotLineWords words(text);
    std::string word;
    // Each word is judged by itself, so one line can carry several commands, and unknown words are
    // passed over.
    while (words.Next(word)) {
        if (word == "-connect") {
            Jandrel::DisplayBlueBoxMessage(38);
        } else if (word == "-disconnect") {
            Jandrel::DisplayBlueBoxMessage(39);
        } else if (word == "-audioMute") {
            if (m_deps.engine) m_deps.engine->ToggleHardwareAudioMute();
        } else if (word == "-videoMute") {
            if (m_deps.engine) m_deps.engine->ToggleHardwareVideoMute();
        } else if (word == "-toggleHandset") {
            m_deps.outputs.PostFrame(session_messages::kToggleHandsetRequest);
        } else {
            for (const CameraVerb& verb : kVerbs) {
                if (word != verb.word) continue;
                // The command takes the whole rest of the line as its arguments. The outer loop
                // still visits those words, so an argument spelled like a command acts as one.
                AuxVideoCommandQueue::AddToCommandQueue(AuxVideoCommand{verb.kind, words.Rest()});
                // Before the engine is initialized the command is only queued here, not processed.
                if (m_deps.engine && m_deps.engine->IsInitialized())
                    m_deps.processAuxVideoCommands();
            }
        }
    }
}

// Only the exact words "true" and "false" count; anything else leaves the status alone, as does
// the lack of a robot state between sessions.
void RobotMessageHandlers::CriticalBattery(const char* text) {
    if (!text || !*text) return;
    RobotLineWords words(text);
    std::string word;
    if (!words.Next(word) || (word != "true" && word != "false")) return;
    std::shared_ptr<RobotState> state = m_deps.robotState();
    if (!state) return;
    // The full status is read and written back so that the charge level is kept.
    BatteryStatus status = state->GetBatteryStatus();
    status.critical = word == "true";
    state->SetBatteryStatus(status);
}

// The message itself is the whole signal: its text is ignored and the frame is told by a posted
// message.
void RobotMessageHandlers::NearToCriticalBattery(const char*) {
    m_deps.outputs.PostFrame(session_messages::kNearCriticalBattery);
}

void RobotMessageHandlers::CriticalBatteryShutdown(const char*) {
    m_deps.outputs.PostFrame(session_messages::kCriticalBatteryShutdown);
}

// Returns the text unchanged if it has 1 to 31 letters, digits, '-', '_' or '.', and an empty
// string otherwise. "LTE-4G" passes; "a=b" or text with a line break does not, so it cannot add a
// key to the INI.
std::string RobotMessageHandlers::ValidNetworkType(const std::string& text) {
    if (text.empty() || text.size() > 31) return {};
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return {};
    return text;
}

// The first word selects the command through Mervalt::FindCommand, and some commands act
// differently by session role. Command 1 returns before the log line, so it leaves no trace there.
void RobotMessageHandlers::NetworkManagement(const char* text) {
    RobotLineWords words(text);
    std::string word;
    if (!words.Next(word)) return;
    const int command = Mervalt::FindCommand(word.substr(0, 31));
    if (command == 1) return;
    QX_LOG("mervaltCallback(%s)", text ? text : "");
    const int role = Gallwent::Inst().GetSessionRole();
    switch (command) {
        case 2: {
            std::string what, type;
            // The second word must be the one FindCommand numbers 7; otherwise the command ends
            // without a write.
            if (!words.Next(what) || Mervalt::FindCommand(what) != 7) break;
            words.Next(type);
            // The word is cut to 31 characters before the check, so a longer one is shortened
            // rather than refused. A missing word leaves type empty and is skipped below.
            const std::string valid = ValidNetworkType(type.substr(0, 31));
            if (valid.empty()) {
                QX_LOG("%s", "Robot network type skipped: not a short word");
                break;
            }
            WriteVideoSetup("RobotNetworkType", valid);
            break;
        }
        case 3:
            if (role == 2) {
                Jandrel::DisplayBlueBoxMessage(32);
            } else {
                Jandrel::DisplayBlueBoxMessage(34);
                // Runs for every role other than 2.
                m_deps.setProxyNetworkFlags();
            }
            break;
        case 5:
            if (role == 2) Jandrel::DisplayBlueBoxMessage(30);
            break;
        case 6:
            Jandrel::PostMessage(39, 0);
            break;
        default:
            break;
    }
}

// Shows a message only for a text that begins "-resultCode 2". The conditions stop at the first
// failure, so another first word, a missing number or a different code does nothing.
void RobotMessageHandlers::BoxZoom(const char* text) {
    std::istringstream in(text ? text : "");
    std::string word;
    int code = 0;
    if (in >> word && word == "-resultCode" && in >> code && code == 2)
        Jandrel::DisplayBlueBoxMessage(18);
}

void RobotMessageHandlers::WebRtcToQxRtp(const char* text) {
    // Parsing and the event call both run inside the try, so an exception from either is logged
    // here and does not reach the code that delivered the message.
    try {
        Json::CharReaderBuilder builder;
        Json::Value value;
        std::string errors;
        std::istringstream in(text ? text : "");
        // A null text is read as an empty one, which is not valid JSON and ends here with the log
        // line.
        if (!Json::parseFromStream(builder, in, &value, &errors)) {
            QX_LOG("ERROR: Unable to parse JSON: %s", errors.c_str());
            return;
        }
        // isObject is tested first because isMember may only be asked of an object. A missing
        // "signal" is logged, but the value is still passed on.
        if (!value.isObject() || !value.isMember("signal"))
            QX_LOG("%s", "WARNING: 'signal' field not found in message");
        m_deps.outputs.Event("/video/standard/webrtc2qxrtp_received", value);
    } catch (const std::exception& e) {
        QX_LOG("ERROR: JSON exception thrown while trying to parse message: %s", e.what());
    } catch (...) {
        QX_LOG("%s", "ERROR: Unknown exception thrown while trying to parse message");
    }
}
