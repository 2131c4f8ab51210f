#pragma once
// The pre-call network analyzer. Simulation: Initialize starts a test whose outcome a test
// scripts with GallwentTestControl::CompleteNetworkTest; the analyzer then calls the test
// object back on the library's thread.

#include <memory>
#include <mutex>
#include <vector>

class INetworkTest {
public:
    virtual ~INetworkTest() = default;
    virtual void OnTestCompleted() = 0;
};

// The outcome of one analysis: per-test pass flags with two numbers each, and three further
// flags (the last two of them with two numbers).
class TestResults {
public:
    struct Entry {
        bool passed = false;
        int first = 0;
        int second = 0;
    };
    virtual ~TestResults() = default;
    virtual bool IsTestPassed(int index) const;
    virtual Entry GetTest(int index) const;
    virtual bool IsFurtherPassed1() const { return further1; }
    virtual bool IsFurtherPassed2() const { return further2.passed; }
    virtual Entry GetFurther2() const { return further2; }
    virtual bool IsFurtherPassed3() const { return further3; }

    std::vector<Entry> tests;  // by index
    bool further1 = false;
    Entry further2;
    bool further3 = false;
};

class NetworkAnalyzer : public std::enable_shared_from_this<NetworkAnalyzer> {
public:
    NetworkAnalyzer();
    ~NetworkAnalyzer();

    // Starts the analysis for test (not owned; it must outlive the analysis). False when
    // the test object is null or an analysis already runs.
    bool Initialize(INetworkTest* test, bool reportToFMS, int timeoutMs);
    const TestResults& GetTestResults() const;
    void OnTokBoxServerUpdated();

    // ---- for GallwentTestControl ----
    bool IsRunning() const;
    bool ReportsToFms() const;
    int GetTimeoutMs() const;
    int GetServerUpdates() const;
    // Ends the running analysis with results; the test object is called on the library's
    // thread. False when nothing runs.
    bool Complete(const TestResults& results);
    // The analyzer most recently initialised, while it exists.
    static std::shared_ptr<NetworkAnalyzer> Latest();

private:
    mutable std::mutex m_mutex;  // guards the members below; any thread
    INetworkTest* m_test = nullptr;
    bool m_running = false;
    bool m_reportToFms = false;
    int m_timeoutMs = 0;
    int m_serverUpdates = 0;
    TestResults m_results;
};
