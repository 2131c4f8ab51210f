#pragma once
// The pre-call network test of the SIP connection manager (NetworkAnalyzer) and its report
// to the page, and the observer that tells the page the station's public address.
//
// NetworkTest: StartTest runs on the UI thread, the analyzer calls OnTestCompleted on its own
// thread; the analyzer pointer is shared between them under m_mutex. Owned by the application.

#include <memory>
#include <mutex>

#include "Anvelle/Observer.h"
#include "Gallwent/NetworkAnalyzer.h"

class NetworkTest : public INetworkTest {
public:
    NetworkTest() = default;
    ~NetworkTest() override = default;

    void OnTestCompleted() override;
    // Starts a new analysis (replacing the previous analyzer). Without a report to the fleet
    // service the page is asked to run its own pre-call test as well.
    void StartTest(bool reportToFMS);
    // [0] tests 1 and 0 passed, [1] [2] [4] the further pass flags, [3] always false.
    void GetResults(bool results[5]);
    void OnTokBoxServerUpdated();

private:
    std::shared_ptr<NetworkAnalyzer> Analyzer();

    std::mutex m_mutex;  // guards m_spNetworkAnalyzer; UI and analyzer threads
    std::shared_ptr<NetworkAnalyzer> m_spNetworkAnalyzer;
};

// Tells the page the public address whenever the SIP side's network status changes. Created
// by the main frame after the SIP side exists, deleted with the frame's observers.
class NetworkStatusInfoObserver : public Observer {
public:
    NetworkStatusInfoObserver();
    ~NetworkStatusInfoObserver() override;
    void Update(Subject* subject) override;

private:
    std::shared_ptr<class SipGallwent> m_sip;  // the SIP side's model it attached to
};
