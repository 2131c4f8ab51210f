/*
 * Runs the SIP side's network analysis, passes its outcome to the page and keeps the page informed
 * of the station's public address. StartTest stores a new analyzer and gives it this object to
 * call back; OnTestCompleted then reads the results through the stored pointer. The observer works
 * apart from that, attached to the network status model for as long as it lives.
 */
#include "apps/Wardmere/SignIn/NetworkTest.h"

#include <json/json.h>

#include <cstdio>

#include "Anvelle/Verify.h"
#include "Gallwent/GallwentProxy.h"
#include "Gallwent/SipGallwent.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"

// Hands out a shared copy, so an analyzer in use stays alive when StartTest replaces it. The lock
// covers just the copy.
std::shared_ptr<NetworkAnalyzer> NetworkTest::Analyzer() {
    std::lock_guard lock(m_mutex);
    return m_spNetworkAnalyzer;
}

void NetworkTest::StartTest(bool reportToFMS) {
    auto analyzer = std::make_shared<NetworkAnalyzer>();
    {
        std::lock_guard lock(m_mutex);
        m_spNetworkAnalyzer = analyzer;
    }
    // The analyzer is stored before it starts, so a quick completion on its own thread already
    // finds it. The lock is released by then, so a callback that calls Analyzer does not wait on
    // this thread.
    analyzer->Initialize(this, reportToFMS, 10000);
    if (!reportToFMS) {
        Json::Value start(Json::objectValue);
        start["reportToFMS"] = false;
        start["saveResult"] = true;
        start["connectOnly"] = true;
        EventHandler::InvokeEvent("/video/tokbox/precall_test/start", start);
    }
}

void NetworkTest::OnTestCompleted() {
    std::shared_ptr<NetworkAnalyzer> analyzer = Analyzer();
    if (!analyzer) {
        QxhVerifyFail("m_spNetworkAnalyzer", __FILE__, __LINE__, nullptr);
        return;
    }
    const TestResults& r = analyzer->GetTestResults();
    const auto t1 = r.GetTest(1), t0 = r.GetTest(0), f2 = r.GetFurther2();
    std::printf("%d %d %d \n%d %d %d \n%d \n%d %d %d \n%d\n", t1.passed, t1.first, t1.second,
                t0.passed, t0.first, t0.second, r.IsFurtherPassed1(), f2.passed, f2.first,
                f2.second, r.IsFurtherPassed3());
    std::fflush(stdout);
    bool results[5];
    GetResults(results);
    // Index 3 is left out of the call: the results {true, false, true, false, true} reach the page
    // as (true, false, true, true).
    auto word = [](bool b) { return b ? "true" : "false"; };
    ExecuteJavascript("onNetworkTestCompleted(%s, %s, %s, %s)", word(results[0]), word(results[1]),
                      word(results[2]), word(results[4]));
}

// The array is cleared first, so the caller gets five false values when there is no analyzer.
void NetworkTest::GetResults(bool results[5]) {
    for (int i = 0; i < 5; ++i) results[i] = false;
    std::shared_ptr<NetworkAnalyzer> analyzer = Analyzer();
    if (!analyzer) {
        QxhVerifyFail("m_spNetworkAnalyzer", __FILE__, __LINE__, nullptr);
        return;
    }
    const TestResults& r = analyzer->GetTestResults();
    results[0] = r.IsTestPassed(1) && r.IsTestPassed(0);
    results[1] = r.IsFurtherPassed1();
    results[2] = r.IsFurtherPassed2();
    results[4] = r.IsFurtherPassed3();
}

void NetworkTest::OnTokBoxServerUpdated() {
    if (std::shared_ptr<NetworkAnalyzer> analyzer = Analyzer())
        analyzer->OnTokBoxServerUpdated();
    else
        QxhVerifyFail("m_spNetworkAnalyzer", __FILE__, __LINE__, nullptr);
}

// If the SIP side does not exist yet, the observer stays unattached for good. Keeping the shared
// pointer lets the destructor detach from the very model it attached to.
NetworkStatusInfoObserver::NetworkStatusInfoObserver() {
    if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip()) m_sip = sip->GetSipGallwent();
    if (m_sip) m_sip->m_model.networkStatus.Attach(this);
}

NetworkStatusInfoObserver::~NetworkStatusInfoObserver() {
    if (m_sip) m_sip->m_model.networkStatus.Detach(this);
}

void NetworkStatusInfoObserver::Update(Subject* subject) {
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    if (!sip || !m_sip || subject != &m_sip->m_model.networkStatus) return;
    NetworkStatusInfo info;
    sip->GetNetworkStatusInfo(info);
    Json::Value value(Json::objectValue);
    value["publicIpAddress"] = info.externalAddress;
    EventHandler::InvokeEvent("/segment/update_public_ip", value);
}
