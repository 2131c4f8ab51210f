#pragma once
// The command pipe "\\.\pipe\RestAPICmdMessage": local programs of the current user (the
// URI-protocol hand-over) open it, write one route URL as one message and close it. A server
// thread ("ServerPipeLoop Thread") serves one client at a time: it reads the text, closes the
// connection (a sender that waits for it learns so that the link was taken) and then hands the
// text to the route handler. Every whole message read is run, also one whose sender closed
// right after writing. Only the session routes the hand-over exists for are run from here; any
// other URL is refused and logged, and the main window is left alone.
//
// Threads: Initialize/Shutdown on the application's main thread; the server thread owns the
// pipe instance. Lifetime: made by the application object, started in the browser process,
// stopped at exit; a server thread that outlives Shutdown keeps its own state alive.

#include <memory>
#include <string>

class VIXARouteHandler;
class VIXARestfulMessageHandlerIMPL;

class VIXARestfulMessageHandler {
public:
    static constexpr const char* kPipeName = "\\\\.\\pipe\\RestAPICmdMessage";
    static constexpr unsigned kMessageSize = 4096;
    // How long a connected client has to write its message before it is dropped.
    static constexpr unsigned kMessageWaitMs = 2000;

    explicit VIXARestfulMessageHandler(std::shared_ptr<VIXARouteHandler> routeHandler);
    virtual ~VIXARestfulMessageHandler();
    VIXARestfulMessageHandler(const VIXARestfulMessageHandler&) = delete;
    VIXARestfulMessageHandler& operator=(const VIXARestfulMessageHandler&) = delete;

    // Makes the pipe's first instance and starts the server thread (browser process, once per
    // stop). False, with the reason in Problem(), when the pipe or its event cannot be made: no
    // thread runs and links cannot reach the station, which runs on.
    virtual bool Initialize();
    const std::string& Problem() const;
    // Stops the server thread: waits up to 5 s for it, then leaves it to end on its own.
    virtual bool Shutdown();
    // Runs a text as if it had come from the pipe.
    virtual bool HandleMessage(const std::string& text);

private:
    VIXARestfulMessageHandlerIMPL* m_impl;  // owned
};

// Whether a URL from the pipe names a route the hand-over may run: GET app/startSession or
// GET app/endSession, split the way the route table splits it.
bool IsPipeRouteAllowed(const std::string& url);

// Runs a pipe text through the route handler when IsPipeRouteAllowed; otherwise logs the
// refusal (the path only, never the query) and returns false. Route exceptions pass through.
bool RunPipeRoute(VIXARouteHandler& routeHandler, const std::string& url);
