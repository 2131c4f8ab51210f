#include "chromium/RendererMemory.h"

#include <chrono>
#include <map>
#include <mutex>

#include "chromium/DevToolsPipe.h"

namespace chromium_engine::RendererMemory {

namespace {

// Long enough for a renderer that runs, short for a page that waits on the answer.
constexpr std::chrono::milliseconds kAnswerBound{200};

std::mutex g_mutex;
std::map<std::string, SIZE_T> g_lastReading;  // by session (one renderer per target)

// An answer without the heap's size is no reading (never a reading of 0 bytes).
bool Total(const Json::Value& usage, SIZE_T& bytes) {
    if (!usage.isObject() || !usage["usedSize"].isNumeric()) return false;
    bytes = static_cast<SIZE_T>(usage["usedSize"].asDouble() +
                                usage.get("embedderHeapUsedSize", 0).asDouble() +
                                usage.get("backingStorageSize", 0).asDouble());
    return true;
}

void Keep(const std::string& session, SIZE_T bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_lastReading.size() > 256 && !g_lastReading.count(session))
        g_lastReading.clear();  // sessions long gone
    g_lastReading[session] = bytes;
}

}  // namespace

bool Read(ChromiumEngine* engine, CefRefPtr<ChromiumFrame> frame, SIZE_T& bytes) {
    if (!engine || !frame) return false;
    // The frame's own session: a frame of another site runs in a renderer of its own.
    const std::string session = frame->SessionId();
    if (session.empty()) return false;
    Json::Value usage;
    if (engine->Pipe().Call("Runtime.getHeapUsage", Json::Value(), session, &usage, nullptr,
                            kAnswerBound) &&
        Total(usage, bytes)) {
        Keep(session, bytes);
        return true;
    }
    engine->Pipe().Send("Runtime.getHeapUsage", Json::Value(), session,
                        [session](const Json::Value& result, const std::string& error) {
                            SIZE_T reading = 0;
                            if (error.empty() && Total(result, reading)) Keep(session, reading);
                        });
    std::lock_guard<std::mutex> lock(g_mutex);
    auto last = g_lastReading.find(session);
    if (last == g_lastReading.end()) return false;
    bytes = last->second;
    return true;
}

std::unique_ptr<win32::ScriptProcessMemory> ForBody(CefRefPtr<ChromiumFrame> frame) {
    CefRefPtr<CefBrowser> attached = frame ? frame->GetBrowser() : nullptr;
    auto* browser = dynamic_cast<ChromiumBrowser*>(attached.get());
    ChromiumEngine* engine = browser ? browser->Engine() : nullptr;
    return std::make_unique<win32::ScriptProcessMemory>(
        [engine, frame](SIZE_T& bytes) { return Read(engine, frame, bytes); });
}

}  // namespace chromium_engine::RendererMemory
