#pragma once
// The station's end of the control line (StationControl.h): a thread that serves one test at
// a time and answers each request through the engine's test surface and the SIP simulation's
// test control. Built only into the test station; the shipped program has no such line.
// Lifetime: from before the program's run until its exit.

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

namespace station_control {

class Server {
public:
    Server() = default;
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the owner-only socket and starts serving; false when it cannot be bound.
    bool Start(const std::filesystem::path& socket);
    void Stop();

private:
    void Serve();
    void ServeClient(int fd);

    std::filesystem::path m_socket;
    int m_listenFd = -1;
    int m_wake[2] = {-1, -1};  // written by Stop to end the accept wait
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace station_control
