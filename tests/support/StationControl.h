#pragma once
// The control line between an end-to-end test and a station running in its own process
// (ControlledStation): the test plays the page, the SIP registrar and the robot, as the
// in-process tests do through the engine's test surface and the SIP simulation.
//
// One owner-only stream connection; each request and each answer is one line of compact JSON.
// A request names its operation in "op"; every answer has "ok" and, when false, "error".
//   browsers                               -> "browsers": [{"id", "url"}] (main-frame URLs)
//   listen   {browser}                     -> starts recording the page events of that page
//   events   {browser}                     -> "events": [{"path", "value"}]
//   scripts  {browser}                     -> "scripts": [code...] run in the main frame
// The waits run in the station, woken by what they wait for; each has a bound, "timeoutMs":
//   wait-script {browser, part}            -> "found": a script holding the text has run
//   wait-event {browser, path}             -> "found", "value": the page had that event
//   wait-line {line}                       -> "found": that line went to the robot
//   call     {browser, name, args}         -> "found", "handled", "value", "exception"
//   wait-load {browser}                    -> "loaded": its current load has finished
//   click    {browser, url}                -> "cancelled" (a navigation the page starts)
//   fetch    {browser, url, method, body, contentType} -> "status", "body" (the page's request)
//   serve-host {host, origin}              -> the engine's https://<host> goes to the origin
//   sip-registered {registered}            -> the registrar's answer reaches the station
//   sip-lines                              -> "lines": robot text lines the station sent
//   robot-message {name, arguments}        -> "queued"
//   sip-contacts {contacts: [{friendlyName, officialName, presence}]} -> the SIP contact list
//   connect-requests                       -> "endpoints": names the station asked to reach
//   connection-result {code, remoteName, sessionId, remoteHostType, loginData}
//   session-done {code, remoteName}        -> the far end ended the session

#include <json/json.h>

#include <filesystem>
#include <string>

namespace station_control {

// The socket the test listens on and the station connects to as it starts: given to the
// station in this environment variable.
inline constexpr char kSocketVariable[] = "WARDMERE_STATION_CONTROL";

// Compact one-line JSON, as the line protocol needs.
std::string ToLine(const Json::Value& value);
bool FromLine(const std::string& line, Json::Value* value);

// The test's end. Each request blocks until its answer (or the bound) arrives.
class Client {
public:
    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Listens on the socket; call before starting the station.
    bool Listen(const std::filesystem::path& socket);
    // Waits until the station has connected (woken by its connection), at most the bound.
    bool AcceptStation(int timeoutMs);
    void Disconnect();
    // The answer; on a broken line {"ok": false, "error": why}.
    Json::Value Request(const Json::Value& request, int timeoutMs = 30000);

private:
    int m_listenFd = -1;
    int m_fd = -1;
    std::string m_pending;  // bytes read past the last answer
};

}  // namespace station_control
