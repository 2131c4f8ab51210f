#pragma once
// A start of the station that stops: the reason goes to the log and to standard error (a
// person who started the station from a terminal, or a script, learns why), and the program
// exits with kExitCode instead of the 0 of a normal end or of a second start.

#include <string>

namespace StartFailure {

constexpr int kExitCode = 2;

// Logs "ERROR: The station cannot start: <why>" and prints the same on standard error with
// where the log is. Returns FALSE for the start-up that stops.
int Stop(const std::string& why);
bool Stopped();

// A start that goes on without a part that a person who started it should know of: logs
// "WARNING: <what>." and prints "Wardmere: <what>." on standard error with where the log is.
void Warn(const std::string& what);

}  // namespace StartFailure
