#pragma once
// The station's end of the control line (StationControl.h): it connects to the test as the
// program starts, and a thread answers each request through the engine's test surface and the SIP simulation's
// test control. Built only into the test station; the shipped program has no such line.
// Lifetime: from before the program's run until its exit.

#include <atomic>
#include <filesystem>
#include <thread>

namespace station_control {

class Server {
public:
    Server() = default;
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Connects to the test's socket and starts serving; false when the test is not there.
    bool Start(const std::filesystem::path& socket);
    void Stop();

private:
    void Serve(int fd);

    int m_fd = -1;
    int m_wake[2] = {-1, -1};  // written by Stop to end the accept wait
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace station_control
