#pragma once
// Hands a link of the product's URI protocol to the running program over its command pipe
// ("\\.\pipe\RestAPICmdMessage" for the main program).

#include <chrono>
#include <string>

class CustomProtocolProxyUtils {
public:
    // The pipe of a program; empty for a program without one.
    static std::string PipeNameOf(int app);
    // Sends the link as one message and waits (up to 10 s in all) until the program has taken it;
    // retries while the program's pipe is between two clients. False (and logged) when no
    // program took it.
    // Taken means read and the connection closed by the program; a time-out is a failure.
    static bool SendCustomProtocolMsgToQxApp(const std::string& link, int app);
    // The same within another bound (the whole attempt, connecting included).
    static bool SendCustomProtocolMsgToQxApp(const std::string& link, int app,
                                             std::chrono::milliseconds bound);
};
