// The monitor's start, its queue of failed reports and its page-event callback.

#include <json/json.h>

#include <deque>
#include <mutex>

#include "Anvelle/Logger.h"
#include "Hobrin/Fms2PostDataCallbacks.h"
#include "Hobrin/Hobrin.h"

namespace {

struct QueuedReport {
    Fms2PostData::EventData record;
    ReportingType reportingType;
};

std::mutex g_mutex;  // guards everything below; any thread
bool g_initialized = false;
std::string g_folder;
Hobrin::DecryptFunction g_decrypt;
Hobrin::Fms2PostDataCallbacks* g_callbacks = nullptr;
std::deque<QueuedReport> g_failed;
Hobrin::PageEventCallback g_pageEventCallback;

}  // namespace

// Reports that could not be delivered (no host, no token yet, service down) wait here.
void QueueFailedReport(const Fms2PostData::EventData& record, ReportingType reportingType) {
    std::lock_guard lock(g_mutex);
    g_failed.push_back({record, reportingType});
}

// A second call replaces the folder, the decrypt function and the callbacks. The queue of failed
// reports is left alone, so those from before the start can still be retried.
void Hobrin::monitor__initialize(const std::string& folder, int, bool, DecryptFunction decrypt,
                                 Fms2PostDataCallbacks* callbacks, bool, bool, bool, bool) {
    std::lock_guard lock(g_mutex);
    g_folder = folder;
    g_decrypt = std::move(decrypt);
    g_callbacks = callbacks;
    g_initialized = true;
    QX_LOG("Fleet monitor initialised in %s.", folder.c_str());
}

bool Hobrin::IsInitialized() {
    std::lock_guard lock(g_mutex);
    return g_initialized;
}

Hobrin::Fms2PostDataCallbacks* Hobrin::GetPostDataCallbacks() {
    std::lock_guard lock(g_mutex);
    return g_callbacks;
}

int Hobrin::RetryPreInitFailureReports() {
    std::deque<QueuedReport> pending;
    {
        std::lock_guard lock(g_mutex);
        // Taking the whole queue and releasing the lock before posting is essential: a report that
        // fails again reaches QueueFailedReport, which locks g_mutex itself and would deadlock. It
        // also bounds the loop, as new failures land in the emptied queue. With three reports
        // waiting and the second failing again, the result is 2 and one stays queued.
        pending.swap(g_failed);
    }
    int delivered = 0;
    // A report that fails again is queued again by ReportQuellinEvent, in the same order.
    for (const QueuedReport& report : pending)
        if (ReportQuellinEvent(report.record, report.reportingType)) ++delivered;
    return delivered;
}

size_t Hobrin::PendingFailureReports() {
    std::lock_guard lock(g_mutex);
    return g_failed.size();
}

void Hobrin::SetCEFInvokeEventCallback(PageEventCallback callback) {
    std::lock_guard lock(g_mutex);
    g_pageEventCallback = std::move(callback);
}

bool Hobrin::RaisePageEvent(const std::string& path, const Json::Value& body) {
    PageEventCallback callback;
    {
        std::lock_guard lock(g_mutex);
        // Copied so that the callback runs without g_mutex and may call back into the monitor. One
        // that is replaced at this moment can still run once more.
        callback = g_pageEventCallback;
    }
    if (!callback) return false;
    callback(path, body);
    return true;
}

// Clears this file's state alone; the event recorder and the posts stored on disk keep their
// contents.
void Hobrin::ResetMonitorForTesting() {
    std::lock_guard lock(g_mutex);
    g_initialized = false;
    g_folder.clear();
    g_decrypt = nullptr;
    g_callbacks = nullptr;
    g_failed.clear();
    g_pageEventCallback = nullptr;
}
