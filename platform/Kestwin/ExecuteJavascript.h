#pragma once
// Script text run in the primary browser's main frame (SetGlobalPrimaryBrowser).
// False when there is no primary browser or the text could not be formatted.

#include <string>

bool ExecuteJavascript(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool ExecuteJavascript(const std::string& script);

// As ExecuteJavascript, but at most once per intervalMs for one call site (file and line);
// a throttled call runs nothing and returns false.
bool ThrottledExecuteJavascriptImpl(int intervalMs, const char* sourceFile, int line,
                                    const char* format, ...) __attribute__((format(printf, 4, 5)));

#define ThrottledExecuteJavascript(intervalMs, ...) \
    ThrottledExecuteJavascriptImpl((intervalMs), __FILE__, __LINE__, __VA_ARGS__)

// The throttle itself, for callers that hand the script on another way: true at most once per
// intervalMs for one call site (file and line).
bool ThrottleAllows(int intervalMs, const char* sourceFile, int line);
