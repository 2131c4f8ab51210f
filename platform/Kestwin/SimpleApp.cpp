/*
 * Connects the engine's process callbacks to the program: scheme handler factories and the proxy
 * switch on the browser side, script contexts and process messages on the renderer side. Factories
 * are kept in one process-wide map; registering writes the map and then the engine, and
 * OnContextInitialized replays the map into the engine. The renderer object forwards to the hooks
 * given at construction and to the bridge callback, and skips those that are empty.
 */
#include "Kestwin/SimpleApp.h"

#include <map>
#include <mutex>

#include "Anvelle/Logger.h"
#include "Anvelle/NetworkEnvironment.h"
#include "Brisolt/IniUtils.h"
#include "Kestwin/CefProxyUtils.h"
#include "Kestwin/EventHandler.h"
#include "cef/CefResourceHandler.h"

namespace {
// Factories by (scheme, domain). The mutex guards the map alone: engine calls are made after it is
// released.
struct FactoryRegistry {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, CefRefPtr<CefSchemeHandlerFactory>> factories;
};
// Built on first use, so a registration made during static initialisation finds the map ready.
FactoryRegistry& Registry() {
    static FactoryRegistry registry;
    return registry;
}
}  // namespace

bool SimpleApp::RegisterSchemeResourceHandlerFactory(const std::string& scheme,
                                                     const std::string& domain,
                                                     CefRefPtr<CefSchemeHandlerFactory> factory) {
    // Null has to be refused here, because a null factory is what UnRegister passes to the engine
    // to remove an entry.
    if (!factory) {
        QX_LOG("ERROR: no factory given for %s://%s.", scheme.c_str(), domain.c_str());
        return false;
    }
    {
        // Stored before the engine is asked, and kept even when the engine answers false, so that
        // OnContextInitialized can register it later. A second factory for the same pair replaces
        // the first.
        std::lock_guard<std::mutex> lock(Registry().mutex);
        Registry().factories[{scheme, domain}] = factory;
    }
    const bool ok = CefRegisterSchemeHandlerFactory(scheme, domain, factory);
    QX_LOG("Scheme handler factory for %s://%s registered: %d.", scheme.c_str(), domain.c_str(),
           ok ? 1 : 0);
    return ok;
}

bool SimpleApp::UnRegisterSchemeResourceHandlerFactory(const std::string& scheme,
                                                       const std::string& domain) {
    {
        std::lock_guard<std::mutex> lock(Registry().mutex);
        // A pair that was not in the map ends here without a call to the engine.
        if (Registry().factories.erase({scheme, domain}) == 0) return false;
    }
    return CefRegisterSchemeHandlerFactory(scheme, domain, nullptr);
}

// ---- SimpleAppBrowser -----------------------------------------------------------------------
SimpleAppBrowser::SimpleAppBrowser(bool multiThreadedMessageLoop)
    : m_multiThreadedMessageLoop(multiThreadedMessageLoop) {}

void SimpleAppBrowser::OnBeforeCommandLineProcessing(const CefString& processType,
                                                     CefRefPtr<CefCommandLine> commandLine) {
    // CEF passes an empty process type for the browser process; other command lines stay
    // unchanged.
    if (!processType.empty() || !commandLine) return;
    // The preferred browser proxy applies from the start of the browser process.
    CefProxyUtils proxies(IniUtils::GetGenericIniPath(), NetworkEnvironment::Inst().GetConfig());
    // A proxy-server switch that is already on the command line wins over the preferred domain,
    // and an empty domain adds no switch.
    const std::string domain = proxies.GetPreferredProxyServerDomain();
    if (!domain.empty() && !commandLine->HasSwitch("proxy-server"))
        commandLine->AppendSwitchWithValue("proxy-server", "https://" + domain);
    QX_LOG("Browser process command line: %s", commandLine->GetCommandLineString().c_str());
}

void SimpleAppBrowser::OnContextInitialized() {
    // The flag has no effect beyond this log line; start-up goes on either way.
    if (m_multiThreadedMessageLoop)
        QX_LOG(
            "ERROR: a multi-threaded message loop is not supported; the loop runs on the UI thread.");
    // Registrations made before the engine started, or kept from an earlier engine context.
    std::map<std::pair<std::string, std::string>, CefRefPtr<CefSchemeHandlerFactory>> factories;
    {
        // Works on a copy so that the engine is called without the lock. The mutex is not
        // recursive, so a registration made from within such a call would otherwise block on its
        // own thread.
        std::lock_guard<std::mutex> lock(Registry().mutex);
        factories = Registry().factories;
    }
    for (auto& [key, factory] : factories)
        CefRegisterSchemeHandlerFactory(key.first, key.second, factory);
    QX_LOG("Browser context initialised with %zu scheme handler factories.", factories.size());
}

void SimpleAppBrowser::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine) {
    if (commandLine) QX_LOG("Child process: %s", commandLine->GetCommandLineString().c_str());
}

// ---- SimpleAppRenderer ----------------------------------------------------------------------
SimpleAppRenderer::SimpleAppRenderer(MessageHook onMessage, BrowserCreatedHook onBrowserCreated,
                                     BoolHook onCrashNotice)
    : m_onMessage(std::move(onMessage)),
      m_onBrowserCreated(std::move(onBrowserCreated)),
      m_onCrashNotice(std::move(onCrashNotice)) {}

void SimpleAppRenderer::OnBrowserCreated(CefRefPtr<CefBrowser>,
                                         CefRefPtr<CefDictionaryValue> extraInfo) {
    if (m_onBrowserCreated) m_onBrowserCreated(extraInfo);
}

void SimpleAppRenderer::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         CefRefPtr<CefV8Context> context) {
    // Without a bridge callback the context is not even entered, so the callback must be set
    // before the contexts that need it are created.
    if (!m_bridgeCallback || !context) return;
    const bool entered = context->Enter();
    try {
        // Exceptions are stopped here so that the Exit below still runs and none of them travels
        // into the engine.
        m_bridgeCallback(context->GetGlobal());
    } catch (const std::exception& e) {
        QX_LOG("ERROR: the bridge callback failed with exception: %s.", e.what());
    } catch (...) {
        QX_LOG("ERROR: the bridge callback failed with an unknown exception.");
    }
    // Exit has to match a successful Enter, or the engine's stack of entered contexts would get
    // out of balance.
    if (entered) context->Exit();
}

void SimpleAppRenderer::OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                          CefRefPtr<CefV8Context> context) {
    // Runs while the context is going away, so that its listener functions are not called or held
    // after it.
    EventHandlerImpl::RemoveListeners(context);
}

bool SimpleAppRenderer::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                                 CefProcessId sourceProcess,
                                                 CefRefPtr<CefProcessMessage> message) {
    if (!message) return false;
    const std::string name = message->GetName();
    if (name == EventHandlerImpl::kForceCrashMessage) {
        // The notice goes out first; the same message then still reaches m_onMessage below.
        if (m_onCrashNotice) m_onCrashNotice(true);
        // The engine hosts the renderer inside the browser process: crashing here would end
        // the station, so the crash itself is refused.
        QX_LOG(
            "ERROR: forced renderer crash refused: the renderer runs inside the browser process.");
    }
    if (m_onMessage) m_onMessage(browser, sourceProcess, message);
    // True marks the message as handled. Page events are claimed here but not delivered to the
    // listeners by this method; that is left to the message hook, which has run by now.
    return name == EventHandlerImpl::kForceCrashMessage ||
           name == EventHandlerImpl::kPageEventMessage;
}
