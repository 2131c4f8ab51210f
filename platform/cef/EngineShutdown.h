#pragma once
// Notice of the engine's shutdown, for code that blocks one engine thread waiting for work
// of another (a page call waiting for its reply): CefShutdown stops the engine's threads, so
// such waits must end first. The notice comes at the start of CefShutdown, before the backend
// stops anything, whichever backend is installed.

#include <functional>

namespace cef_engine {

// True from the start of CefShutdown until the next CefInitialize. Set before any listener
// runs, so code that checks it under its own lock, which its listener also takes, misses no
// shutdown.
bool ShutdownStarted();
// Adds a listener for every later CefShutdown; it runs on the thread calling CefShutdown.
// Listeners stay for the life of the process.
void AddShutdownListener(std::function<void()> listener);

// For CefApi: marks the start of a shutdown (and runs the listeners) and of an engine life.
void NoticeShutdownStarting();
void NoticeEngineStarting();

}  // namespace cef_engine
