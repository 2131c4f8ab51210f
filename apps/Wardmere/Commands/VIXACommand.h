#pragma once
// A request of the page or of the command pipe, carried until it can run.

class VIXACommand {
public:
    virtual ~VIXACommand() = default;
    virtual bool Execute() = 0;
};
