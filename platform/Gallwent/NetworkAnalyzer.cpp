/*
 * Runs one network analysis at a time. Initialize stores the test object and marks the analyzer as
 * running; Complete ends the run, stores the results and posts the completion callback to the
 * library thread. Both change that state under m_mutex, while a separate lock guards the weak
 * pointer to the latest analyzer, and the two locks are never held together.
 */
#include "Gallwent/NetworkAnalyzer.h"

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/LibraryThread.h"

namespace {
std::mutex g_latestMutex;  // guards g_latest
std::weak_ptr<NetworkAnalyzer> g_latest;
}  // namespace

bool TestResults::IsTestPassed(int index) const {
    return GetTest(index).passed;
}

TestResults::Entry TestResults::GetTest(int index) const {
    // With three entries, indexes 0 to 2 are valid; -1 or 3 gives a default entry, so IsTestPassed
    // reports false for it.
    if (index < 0 || static_cast<std::size_t>(index) >= tests.size()) return Entry();
    return tests[static_cast<std::size_t>(index)];
}

NetworkAnalyzer::NetworkAnalyzer() = default;
NetworkAnalyzer::~NetworkAnalyzer() = default;

bool NetworkAnalyzer::Initialize(INetworkTest* test, bool reportToFMS, int timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!test || m_running) {
            QX_LOG("ERROR: analysis not started (test %p, running %d).", (void*)test, m_running);
            return false;
        }
        m_test = test;
        m_running = true;
        m_reportToFms = reportToFMS;
        m_timeoutMs = timeoutMs;
        m_results = TestResults();
    }
    std::shared_ptr<NetworkAnalyzer> self;
    try {
        // Throws when no shared_ptr owns the analyzer, for instance one on the stack; the analysis
        // still runs then, but Latest does not learn of it.
        self = shared_from_this();
    } catch (const std::bad_weak_ptr&) {}
    if (self) {
        std::lock_guard<std::mutex> lock(g_latestMutex);
        g_latest = self;
    }
    return true;
}

const TestResults& NetworkAnalyzer::GetTestResults() const {
    return m_results;
}

void NetworkAnalyzer::OnTokBoxServerUpdated() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_serverUpdates;
}

bool NetworkAnalyzer::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

bool NetworkAnalyzer::ReportsToFms() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reportToFms;
}

int NetworkAnalyzer::GetTimeoutMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timeoutMs;
}

int NetworkAnalyzer::GetServerUpdates() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serverUpdates;
}

bool NetworkAnalyzer::Complete(const TestResults& results) {
    INetworkTest* test = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running) return false;
        // Cleared before the callback is posted, so OnTestCompleted may start the next analysis,
        // and a second Complete for this run returns false.
        m_running = false;
        m_results = results;
        test = m_test;
    }
    // Keep the analyzer alive until its callback has run.
    std::shared_ptr<NetworkAnalyzer> self;
    try {
        self = shared_from_this();
    } catch (const std::bad_weak_ptr&) {}
    Gallwent::Inst().LibraryThread().Post([self, test] { test->OnTestCompleted(); });
    return true;
}

std::shared_ptr<NetworkAnalyzer> NetworkAnalyzer::Latest() {
    std::lock_guard<std::mutex> lock(g_latestMutex);
    return g_latest.lock();
}
