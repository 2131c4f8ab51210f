// The application's part of sign-in: the fleet monitor's callbacks and the start of the SIP
// connection manager for a sign-in. UI thread.

#include <memory>

#include "Anvelle/Logger.h"
#include "Gallwent/Gallwent.h"
#include "apps/Wardmere/Globals.h"
#include "apps/Wardmere/HelmsteadCallbackObject.h"
#include "apps/Wardmere/LoginFlow.h"
#include "apps/Wardmere/WardmereApp.h"

void WardmereApp::AttachFleetCallbacks() {
    m_fms2PostDataCallbacks.Attach(&g_stationConfig, m_mervalt.Get(), &Gallwent::Inst());
}

bool WardmereApp::StartGallwent() {
    auto callbacks = std::make_shared<HelmsteadCallbackObject>(m_robotMessageHandlers);
    return LoginFlow::StartGallwent(m_pFMS2UserAuth, callbacks, &m_fms2PostDataCallbacks, m_sipUserSettings);
}
