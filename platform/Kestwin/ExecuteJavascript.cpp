/*
 * Formats script text and runs it in the primary browser's main frame, optionally limited to one
 * run per interval and call site. The printf-style entry points build the text with FormatV and
 * pass it to the std::string overload, which finds the frame.
 */
#include "Kestwin/ExecuteJavascript.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

#include "Anvelle/Logger.h"
#include "Anvelle/TimeUtils.h"
#include "Kestwin/CefSimpleHandler.h"

namespace {
// Measures first, then writes. The first pass uses up its argument list, hence the copy. For
// "f(%d)" with 12 the size is 5; the buffer gets 6 for the terminator and is cut back to 5.
bool FormatV(const char* format, va_list args, std::string& out) {
    if (!format) return false;
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0) return false;
    out.resize(static_cast<size_t>(size) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(size));
    return true;
}
}  // namespace

bool ExecuteJavascript(const std::string& script) {
    CefRefPtr<CefBrowser> browser = GetGlobalPrimaryBrowser();
    CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
    if (!frame) {
        QX_LOG("WARNING: no primary browser; script not run: %.80s", script.c_str());
        return false;
    }
    frame->ExecuteJavaScript(script, frame->GetURL(), 0);
    return true;
}

// A string literal picks this overload, so a percent sign in it must be doubled.
bool ExecuteJavascript(const char* format, ...) {
    std::string script;
    va_list args;
    va_start(args, format);
    const bool ok = FormatV(format, args, script);
    va_end(args);
    return ok && ExecuteJavascript(script);
}

bool ThrottleAllows(int intervalMs, const char* sourceFile, int line) {
    static std::mutex mutex;
    // Monotonic milliseconds of the process clock, which tests may move by hand.
    static std::map<std::pair<std::string, int>, std::int64_t> lastRun;
    const std::int64_t now = TimeUtils::GetCurTimeSinceBoot64();
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_pair(std::string(sourceFile ? sourceFile : ""), line);
    auto it = lastRun.find(key);
    // With an interval of 1000 and a run at 5000, a call at 5999 is refused and one at 6000
    // passes. Refused calls leave the stored time alone.
    if (it != lastRun.end() && now - it->second < intervalMs) return false;
    lastRun[key] = now;
    return true;
}

bool ThrottledExecuteJavascriptImpl(int intervalMs, const char* sourceFile, int line,
                                    const char* format, ...) {
    // Checked before formatting, so a refused call costs little; a permitted one uses up its
    // interval even if the script then fails to run.
    if (!ThrottleAllows(intervalMs, sourceFile, line)) return false;
    std::string script;
    va_list args;
    va_start(args, format);
    const bool ok = FormatV(format, args, script);
    va_end(args);
    return ok && ExecuteJavascript(script);
}
