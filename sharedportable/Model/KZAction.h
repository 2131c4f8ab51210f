#pragma once
// A robot action: one request of the robot controller turned into exactly one robot text
// line. An action copies the Blackboard values it needs when it is made (on the thread that
// calls the controller) and formats and sends its line later, on the command queue's
// consumer thread, from those copies alone.

#include <string>

class KZAction {
public:
    virtual ~KZAction() = default;
    // Builds the line and sends it; false when nothing was sent or the link refused it.
    virtual bool Act() = 0;

    // Sends the line (up to its first NUL) through the SIP connection manager: the one way a
    // robot line leaves the station, for the actions and for the lines made elsewhere (the page's
    // own lines, the stethoscopes', the debugging panel's). messageType 0 is a text command.
    static bool SendCommand(const std::string& line, int messageType = 0);
};
