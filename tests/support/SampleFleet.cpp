/*
 * Plays a SIP registrar for one station over a local socket, exchanging one JSON object per line.
 * A single thread polls for a stop signal, new connections, station input and due heartbeats; each
 * parsed line goes through Handle(), which changes the state and returns the answers, and Send()
 * writes them. Other threads read the recorded events and lines, wait for changes or set a battery
 * level, sharing the state under m_mutex. Where both mutexes are needed, m_sendMutex is taken
 * first, and m_mutex is released before a send that may block. Methods ending in Locked expect the
 * caller to hold m_mutex.
 */
#include "tests/support/SampleFleet.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <json/json.h>

#include "os/LocalSocket.h"

namespace sample_fleet {
namespace {

// Empty indentation keeps the object on one line, and JSON escapes line breaks inside strings, so
// the added newline is the sole one and can end the message.
std::string ToLine(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value) + "\n";
}

// False for anything but a JSON object, because Handle() looks fields up by name, which JsonCpp
// does not allow on arrays, strings or numbers.
bool FromLine(const std::string& line, Json::Value* value) {
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(line.data(), line.data() + line.size(), value, &errors) &&
           value->isObject();
}

std::string RobotMessage(const std::string& name, const std::string& arguments) {
    Json::Value message;
    message["op"] = "message";
    message["name"] = name;
    message["arguments"] = arguments;
    return ToLine(message);
}

// The robot's battery sensor, named before its first report.
std::string Sensor() {
    return RobotMessage("sensorGroup", "batteryUPS battUPS 2 0 0 0 0 0 0 0 0 0 0");
}

// The head and drive commands a robot pays for with battery.
bool IsMove(const std::string& line) {
    // The trailing space makes the whole command word match: "drive 10 0" is a move, a bare
    // "drive" is not.
    for (const char* command :
         {"headMoveDelta ", "headPos ", "RobotHeadControl ", "drive ", "goToLocation ", "ptz "})
        if (line.rfind(command, 0) == 0) return true;
    return false;
}

}  // namespace

// The second robot starts just above the near-critical level of 15: at 1 % a move it goes 17, 16,
// 15, 14, so the third move brings the warning.
std::vector<Robot> SampleRobots() {
    const std::string domain = std::string("@") + kSipDomain;
    return {{"ROBOT-WARD-3", "sip:ROBOT-WARD-3" + domain, 80, 1, 3003},
            {"ROBOT-ICU-1", "sip:ROBOT-ICU-1" + domain, 17, 1, 1001}};
}

// m_lines takes its size from m_robots, which works because the class declares m_robots first. The
// two share their indices from then on, so neither may be resized or reordered alone.
Registrar::Registrar(std::filesystem::path socket, std::vector<Robot> robots)
    : m_socket(std::move(socket)), m_robots(std::move(robots)), m_lines(m_robots.size()) {
    m_listenFd = os::ListenOwnerOnly(m_socket, SOCK_STREAM, 4);
    if (m_listenFd < 0 || ::pipe(m_wake) != 0) return;
    // From here on Serve() runs beside the caller, so even setters called right after construction
    // need the lock.
    m_thread = std::thread([this] { Serve(); });
}

Registrar::~Registrar() {
    if (m_thread.joinable()) {
        // The byte's value does not matter: Serve() ends on any event on the pipe.
        const char stop = 's';
        (void)!::write(m_wake[1], &stop, 1);
        {
            // A send to a station that no longer reads would hold the thread for good.
            std::lock_guard lock(m_mutex);
            // Shut down, not closed: the thread may still be using the descriptor until the join.
            // Taking m_sendMutex here would deadlock, as a blocked Send() holds it.
            if (m_clientFd >= 0) ::shutdown(m_clientFd, SHUT_RDWR);
        }
        m_thread.join();
    }
    for (int fd : {m_listenFd, m_wake[0], m_wake[1], m_clientFd})
        if (fd >= 0) ::close(fd);
    // A registrar that never listened leaves the path alone, since the socket there may belong to
    // another.
    if (m_listenFd >= 0) {
        std::error_code ec;
        std::filesystem::remove(m_socket, ec);
    }
}

void Registrar::Serve() {
    // Bytes after the last newline wait here for the rest of their line: "A\nB\nC" handles A and B
    // and keeps C.
    std::string pending;
    for (;;) {
        int client;
        {
            std::lock_guard lock(m_mutex);
            client = m_clientFd;
        }
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}, {client, POLLIN, 0}};
        // Without a client the third entry is left out, so its revents stays 0. BeatWhenDue()
        // sends a due heartbeat before the wait starts and gives its time-out.
        if (::poll(fds, client >= 0 ? 3 : 2, BeatWhenDue()) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        // The connected station first: one that has just gone leaves room for the next.
        if (client >= 0 && fds[2].revents) {
            char buffer[4096];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                // m_sendMutex waits out a Send() on another thread; closing under it could let the
                // descriptor number be reused while it still writes.
                std::lock_guard sending(m_sendMutex);
                std::lock_guard lock(m_mutex);
                ::close(m_clientFd);
                m_clientFd = -1;
                // A station that has gone ends its session without a hang-up.
                if (m_session >= 0)
                    RecordLocked("drop " + m_robots[static_cast<size_t>(m_session)].friendlyName);
                m_session = -1;
                m_heartbeat = false;
                // Otherwise a half line of this station would be put before the next station's
                // first line.
                pending.clear();
                ++m_changes;
                m_changed.notify_all();
                continue;
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                // Handle() has released m_mutex by now, as Send() needs to lock it again.
                Send(Handle(line));
            }
        }
        if (fds[1].revents & POLLIN) Accept();
    }
}

void Registrar::Accept() {
    const int accepted = os::AcceptOwnerOnly(m_listenFd, 0);
    if (accepted < 0) return;
    {
        std::lock_guard sending(m_sendMutex);
        std::lock_guard lock(m_mutex);
        if (m_clientFd < 0) {
            m_clientFd = accepted;
            return;
        }
        RecordLocked("refuse station");
        ++m_changes;
        m_changed.notify_all();
    }
    // Not registered: the station says so on its page instead of waiting for contacts.
    Json::Value answer;
    answer["op"] = "registered";
    answer["registered"] = false;
    answer["code"] = 480;  // temporarily unavailable: another station has the user's line
    answer["contacts"] = Json::arrayValue;
    // Sent directly, as Send() writes to the connected station, and without waiting, so a refused
    // station that does not read cannot hold up the serving thread.
    const std::string line = ToLine(answer);
    (void)!::send(accepted, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(accepted);
}

int Registrar::BeatWhenDue() {
    std::string beat;
    int wait = -1;
    {
        std::lock_guard lock(m_mutex);
        // A time-out of -1 lets poll() wait without limit; the line that enables heartbeats
        // arrives on this same thread, so the next round sees it.
        if (!m_heartbeat || m_session < 0) return -1;
        const auto now = std::chrono::steady_clock::now();
        if (now >= m_nextBeat) {
            beat = RobotMessage("keepalive", std::to_string(++m_beats));
            // Counted from now, not from the missed time, so a late thread sends one beat and no
            // burst: due at 2000 ms but handled at 2300, the next is due at 4300.
            m_nextBeat = now + kHeartbeatInterval;
        }
        // Rounded up, so that 0.4 ms left waits 1 ms instead of polling again at once.
        wait = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(m_nextBeat - now).count());
    }
    if (!beat.empty()) Send({beat});
    return std::max(wait, 1);
}

std::vector<std::string> Registrar::Handle(const std::string& line) {
    Json::Value request;
    // A line that does not parse is dropped unanswered and wakes no waiter; an unknown op also
    // gets no answer but does count as a change.
    if (!FromLine(line, &request)) return {};
    const std::string op = request["op"].asString();
    std::vector<std::string> answers;
    std::lock_guard lock(m_mutex);
    if (op == "register") {
        RecordLocked("register " + request["station"].asString());
        Json::Value answer;
        answer["op"] = "registered";
        answer["registered"] = true;
        answer["domain"] = kSipDomain;
        answer["contacts"] = Json::arrayValue;
        for (const Robot& robot : m_robots) {
            Json::Value contact;
            contact["friendlyName"] = robot.friendlyName;
            contact["officialName"] = robot.officialName;
            contact["presence"] = 1;
            if (robot.locationId)
                contact["locationId"] = static_cast<Json::Int64>(robot.locationId);
            answer["contacts"].append(contact);
        }
        if (m_userSettings.isObject()) answer["settings"] = m_userSettings;
        answers.push_back(ToLine(answer));
    } else if (op == "unregister") {
        RecordLocked("unregister");
    } else if (op == "connect") {
        const std::string uri = request["to"].asString();
        const int index = FindLocked(uri, true);
        Json::Value answer;
        answer["op"] = "connected";
        // One session at a time for the whole registrar, whichever robot holds it. An unknown URI
        // gives 3 even during a session; a known robot then gives 4.
        if (index < 0 || m_session >= 0) {
            RecordLocked("refuse " + uri);
            answer["code"] = index < 0 ? 3 : 4;
            answer["remoteName"] = uri;
            answers.push_back(ToLine(answer));
        } else {
            Robot& robot = m_robots[static_cast<size_t>(index)];
            m_session = index;
            RecordLocked("connect " + robot.friendlyName);
            answer["code"] = 1;
            answer["remoteName"] = robot.friendlyName;
            answer["sessionId"] = "sample-session-" + std::to_string(++m_sessions);
            answer["remoteHostType"] = 4;
            answer["loginData"] =
                "<login><hasBattery>1</hasBattery><permissions>1f</permissions></login>";
            answers.push_back(ToLine(answer));
            // m_lines is kept across sessions: after 5 earlier lines this is 5, and the new
            // session's first line is the one that finds the size still 5.
            m_sessionStart = m_lines[static_cast<size_t>(index)].size();
            // The robot names its battery sensor, then reports the level.
            if (robot.describesBattery) answers.push_back(Sensor());
            // Passing 100 as the previous level makes a robot that is already low warn at the
            // start: at 12, 12 < 15 and 100 >= 15.
            for (auto& report : BatteryReportLocked(robot, 100)) answers.push_back(report);
        }
    } else if (op == "line") {
        if (m_session >= 0) {
            const std::string text = request["text"].asString();
            Robot& robot = m_robots[static_cast<size_t>(m_session)];
            auto& lines = m_lines[static_cast<size_t>(m_session)];
            if (lines.size() == m_sessionStart) {
                // The station's first line says its session is set up: the robot reports its
                // battery again, as a report at the very start may have come too early.
                if (robot.describesBattery) answers.push_back(Sensor());
                // With its own level as the previous one, the repeated report never carries the
                // warning again.
                for (auto& report : BatteryReportLocked(robot, robot.battery))
                    answers.push_back(report);
            }
            lines.push_back(text);
            if (text == "keepalive") answers.push_back(RobotMessage("keepalive", ""));
            // Asked for heartbeats, the robot sends them from now on (the first at once).
            if (text == "enableFeature heartbeat true" || text == "enableFeature heartbeat false") {
                m_heartbeat = text.ends_with(" true");
                m_nextBeat = std::chrono::steady_clock::now();
            }
            if (IsMove(text) && robot.drainPerMove > 0 && robot.battery > 0) {
                const int previous = robot.battery;
                // Stops at 0: with 2 % left and a cost of 5 the level becomes 0. Later moves are
                // still recorded but bring no report.
                robot.battery = std::max(0, robot.battery - robot.drainPerMove);
                for (auto& report : BatteryReportLocked(robot, previous)) answers.push_back(report);
            }
        }
    } else if (op == "disconnect") {
        if (m_session >= 0) {
            const Robot& robot = m_robots[static_cast<size_t>(m_session)];
            RecordLocked("disconnect " + robot.friendlyName + " " +
                         std::to_string(request["code"].asInt()));
            // The far end confirms the hang-up: the session is done, with the station's code.
            Json::Value answer;
            answer["op"] = "session-done";
            answer["code"] = request["code"].asInt();
            answer["remoteName"] = robot.friendlyName;
            answers.push_back(ToLine(answer));
            // The drained battery and the recorded lines outlive the session, so the next one
            // starts from them.
            m_session = -1;
            m_heartbeat = false;
        }
    }
    ++m_changes;
    m_changed.notify_all();
    return answers;
}

std::vector<std::string> Registrar::BatteryReportLocked(const Robot& robot, int previous) const {
    std::vector<std::string> reports{
        RobotMessage("ss", "battUPS 1 " + std::to_string(robot.battery) + " 0 0")};
    // Warns on crossing the level, not while below it: 15 to 14 warns, 16 to 15 and 14 to 13 do
    // not.
    if (robot.battery < kNearCriticalBattery && previous >= kNearCriticalBattery)
        reports.push_back(RobotMessage("nearToCriticalBattery", ""));
    return reports;
}

int Registrar::FindLocked(const std::string& name, bool byUri) const {
    for (size_t i = 0; i < m_robots.size(); ++i)
        if ((byUri ? m_robots[i].officialName : m_robots[i].friendlyName) == name)
            return static_cast<int>(i);
    return -1;
}

void Registrar::Send(const std::vector<std::string>& lines) {
    // Held for the whole batch, so lines from SetBattery() cannot land in the middle of a line the
    // serving thread is writing.
    std::lock_guard sending(m_sendMutex);
    int client;
    {
        std::lock_guard lock(m_mutex);
        client = m_clientFd;
    }
    if (client < 0) return;
    for (const std::string& line : lines)
        for (size_t sent = 0; sent < line.size();) {
            // A stream socket may take part of a line, so the loop resumes at the first unsent
            // byte. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would
            // end the process.
            const ssize_t n = ::send(client, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            // The remaining lines are dropped; Serve() notices the lost station through its own
            // read and cleans up.
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
}

void Registrar::RecordLocked(std::string event) {
    // Runs with m_mutex held, so a listener that calls back into a locking method such as Events()
    // would deadlock. It must also come before the move below empties the string.
    if (m_listener) m_listener(event);
    m_events.push_back(std::move(event));
}

void Registrar::SetEventListener(std::function<void(const std::string&)> listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

std::vector<std::string> Registrar::Events() {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<std::string> Registrar::LinesOf(const std::string& robot) {
    std::lock_guard lock(m_mutex);
    const int index = FindLocked(robot, false);
    return index < 0 ? std::vector<std::string>{} : m_lines[static_cast<size_t>(index)];
}

// The test runs at least once, even with a zero bound, and without m_mutex, since Events() and
// LinesOf() lock it themselves. The end is fixed up front, so frequent changes do not extend the
// wait.
bool Registrar::WaitUntil(const std::function<bool()>& test, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Noted before the test runs: a change during the test makes the counter differ, so the
        // wait below returns at once instead of missing it.
        const std::uint64_t seen = m_changes;
        lock.unlock();
        if (test()) return true;
        lock.lock();
        if (!m_changed.wait_until(lock, end, [&] { return m_changes != seen; })) {
            lock.unlock();
            return test();
        }
    }
}

bool Registrar::WaitForEvent(const std::string& event, std::chrono::milliseconds bound) {
    return WaitUntil(
        [&] {
            // Searches the whole history, so an event from before the call satisfies the wait at
            // once.
            const auto events = Events();
            return std::find(events.begin(), events.end(), event) != events.end();
        },
        bound);
}

bool Registrar::WaitForLine(const std::string& robot, const std::string& line,
                            std::chrono::milliseconds bound) {
    return WaitUntil(
        [&] {
            // An unknown robot gives an empty list, so the wait runs to its bound and returns
            // false.
            const auto lines = LinesOf(robot);
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        },
        bound);
}

void Registrar::SetUserSettings(const Json::Value& settings) {
    std::lock_guard lock(m_mutex);
    m_userSettings = settings;
}

bool Registrar::SetBattery(const std::string& robot, int level) {
    std::vector<std::string> reports;
    {
        std::lock_guard lock(m_mutex);
        const int index = FindLocked(robot, false);
        if (index < 0) return false;
        Robot& target = m_robots[static_cast<size_t>(index)];
        const int previous = target.battery;
        target.battery = level;
        if (m_session == index) reports = BatteryReportLocked(target, previous);
        ++m_changes;
        m_changed.notify_all();
    }
    // Outside the block because Send() locks m_mutex itself; with no session on this robot the
    // list is empty and nothing is written.
    Send(reports);
    return true;
}

}  // namespace sample_fleet
