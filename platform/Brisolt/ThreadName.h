#pragma once
// Names the calling thread "<appName> <threadName>"-style for debuggers and the log.

#include <string>

// Sets the calling thread's name: the system keeps its first 15 characters, the full text is
// kept for GetCurrentThreadName. appName may be empty. logIt: also log the new name.
void SetCurrentThreadName(const std::string& threadName, const std::string& appName, bool logIt);
// The full name last set on this thread with SetCurrentThreadName (empty when none).
std::string GetCurrentThreadName();
