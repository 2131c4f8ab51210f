#pragma once
// The recent-sessions list of the page: the last ten lines of the user task log, newest
// first, as the page event "/session-details" (a JSON array of objects with "sessionId",
// "friendlyName", "officialName", "date", "time", "duration"). The main frame runs it when
// the page asks (WM_SHOW_SESSION_HISTORY); a missing file raises nothing.
//
// UI thread.

#include <filesystem>
#include <optional>
#include <string>

#include <json/json.h>

struct SessionOutputs;

namespace session_history {
// The array of the file's last ten non-empty lines (lines read in pieces of at most 511
// characters, as the log reader always has); nullopt when the file cannot be opened.
std::optional<Json::Value> ReadSessionDetails(const std::filesystem::path& file);
// One line's object.
Json::Value LineToDetails(const std::string& line);
// The duration field as shown: "M:S" (older lines) becomes "HHh  MMm  SSs"; "H:M:S" is shown
// from its three numbers; anything else unchanged.
std::string ShowDuration(const std::string& field);
// Reads the task log and raises "/session-details"; false when the file could not be read.
bool RaiseSessionDetails(const SessionOutputs& outputs, const std::filesystem::path& file);
}  // namespace session_history
