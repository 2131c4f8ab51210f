#pragma once
// A sample SIP registrar with its robots, for the sample environment of run.sh and the
// end-to-end tests (never shipped). The station's simulated connection manager reaches it
// through the socket named in $WARDMERE_SIP_REGISTRAR (platform/Gallwent/RegistrarLink.h has
// the line protocol). A station that registers gets the robots as its contact list; a robot
// accepts one session at a time, reports its battery when the session starts (and again with
// the station's first line of the session), records every
// line the station sends it, pays for each head or drive command with some battery (reporting
// the new level, and warning once when it falls below the near-critical level), sends a
// heartbeat ("keepalive") every kHeartbeatInterval once the station enables the feature
// ("enableFeature heartbeat true") until the session ends, and confirms a disconnection with
// the end of the session. It serves one station: while one is connected, another is refused
// (told it is not registered, with the response code 480, then closed), so a second start
// never cuts the first one off and its sign-in ends at once.
// A registering station also gets the user's SIP settings when the registrar has any
// (SetUserSettings: the healthcare applications and the other fields of the record, as
// platform/Gallwent/RegistrarLink.h names them); without them it gets none, as before.
//
// The test-control surface: what the registrar and each robot received, and the robot's
// battery set from outside.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

namespace sample_fleet {

struct Robot {
    std::string friendlyName;
    std::string officialName;  // its SIP URI
    int battery = 80;          // percent
    int drainPerMove = 1;      // percent a head or drive command costs
    std::int64_t locationId = 0;  // its care location's id (0: none)
    // False: it reports its battery but never describes the sensor group of the readings.
    bool describesBattery = true;
};

// The SIP domain of the sample registrar, handed to each station that registers: a care
// location's serial number completes to sip:<serial>@<domain>, which is how the sample robots
// are named, so a link by serial number finds its robot.
inline constexpr char kSipDomain[] = "sample.invalid";

// The robots of the sample environment, each a care location of the sample user: its friendly
// name is its serial number.
std::vector<Robot> SampleRobots();

// Below this level a robot warns the station ("nearToCriticalBattery").
inline constexpr int kNearCriticalBattery = 15;
// How often a robot whose station enabled heartbeats sends one (the station ends a session
// after 10 s without any message).
inline constexpr std::chrono::milliseconds kHeartbeatInterval{2000};

class Registrar {
public:
    Registrar(std::filesystem::path socket, std::vector<Robot> robots);
    ~Registrar();
    Registrar(const Registrar&) = delete;
    Registrar& operator=(const Registrar&) = delete;

    bool Listening() const { return m_listenFd >= 0; }
    const std::filesystem::path& Socket() const { return m_socket; }

    // What the registrar saw, one entry each: "register <station>", "unregister",
    // "connect <robot>", "refuse <uri>", "disconnect <robot> <code>" (the station hung up),
    // "drop <robot>" (the station's connection went during the session), "refuse station" (a
    // second station while one is connected).
    std::vector<std::string> Events();
    // Each event as it happens, on the registrar's thread (the sample environment logs them).
    void SetEventListener(std::function<void(const std::string&)> listener);
    // The lines a robot received in its sessions, by its friendly name.
    std::vector<std::string> LinesOf(const std::string& robot);
    // Waits (bounded) until the test holds, woken by everything the registrar receives.
    bool WaitUntil(const std::function<bool()>& test, std::chrono::milliseconds bound);
    bool WaitForEvent(const std::string& event, std::chrono::milliseconds bound);
    bool WaitForLine(const std::string& robot, const std::string& line,
                     std::chrono::milliseconds bound);

    // The robot's battery level; in a session the robot reports it (and warns below the
    // near-critical level). False for an unknown robot.
    bool SetBattery(const std::string& robot, int level);
    // The user's SIP settings handed to each station that registers from now on (an object;
    // null: none).
    void SetUserSettings(const Json::Value& settings);

private:
    void Serve();
    // A new station's connection: taken when none is connected, else refused and closed.
    void Accept();
    // The robot in a session sends its heartbeat when one is due; the poll time-out till the
    // next one (-1: none).
    int BeatWhenDue();
    // The answers to one line of the station, to send in order.
    std::vector<std::string> Handle(const std::string& line);
    void Send(const std::vector<std::string>& lines);
    std::vector<std::string> BatteryReportLocked(const Robot& robot, int previous) const;
    int FindLocked(const std::string& name, bool byUri) const;
    void RecordLocked(std::string event);

    const std::filesystem::path m_socket;
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};
    std::mutex m_sendMutex;  // one sender at a time; taken before m_mutex
    std::mutex m_mutex;      // guards the members below; any thread
    std::condition_variable m_changed;
    std::uint64_t m_changes = 0;
    std::vector<Robot> m_robots;
    std::vector<std::vector<std::string>> m_lines;  // per robot
    std::vector<std::string> m_events;
    std::function<void(const std::string&)> m_listener;
    Json::Value m_userSettings;  // null: none
    int m_session = -1;         // the robot in a session, or -1
    size_t m_sessionStart = 0;  // its lines before the session
    int m_sessions = 0;
    bool m_heartbeat = false;  // the station in session enabled heartbeats
    std::chrono::steady_clock::time_point m_nextBeat;
    int m_beats = 0;
    int m_clientFd = -1;
    std::thread m_thread;  // last: starts after the members above exist
};

}  // namespace sample_fleet
