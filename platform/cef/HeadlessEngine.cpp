// The headless engine: process start-up, threads, loop, browsers and registrations.

#include "cef/HeadlessEngine.h"

#include <algorithm>
#include <filesystem>

#include "Anvelle/Logger.h"
#include "cef/BrowserEvents.h"
#include "cef/EngineCookies.h"

namespace cef_engine {
namespace {
CefRefPtr<CefCommandLine> CommandLineOf(const CefMainArgs& args) {
    if (args.argc > 0 && args.argv) {
        CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
        line->InitFromArgv(args.argc, args.argv);
        return line;
    }
    return CefCommandLine::GetGlobalCommandLine()->Copy();
}

class ClosureTask : public CefTask {
public:
    explicit ClosureTask(std::function<void()> closure) : m_closure(std::move(closure)) {}
    void Execute() override {
        if (m_closure) m_closure();
    }

private:
    std::function<void()> m_closure;
    IMPLEMENT_REFCOUNTING(ClosureTask);
};

class SchemeRecorder : public CefSchemeRegistrar {
public:
    bool AddCustomScheme(const CefString& schemeName, int) override {
        QX_LOG("Custom scheme %s registered.", schemeName.c_str());
        return true;
    }
};
}  // namespace

HeadlessEngine::HeadlessEngine() = default;

HeadlessEngine::~HeadlessEngine() {
    if (m_initialized) Shutdown();
}

int HeadlessEngine::ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application) {
    CefRefPtr<CefCommandLine> commandLine = CommandLineOf(args);
    const std::string type = commandLine->GetSwitchValue("type");
    if (type.empty()) {
        m_threads.BindUi();
        return -1;
    }
    // A sub-process of the headless engine has no browser process to serve: it starts, lets
    // the application see its command line and the renderer start, and ends.
    QX_LOG("Engine sub-process of type %s starting.", type.c_str());
    if (application) {
        application->OnBeforeCommandLineProcessing(type, commandLine);
        if (type == "renderer") {
            if (auto handler = application->GetRenderProcessHandler())
                handler->OnWebKitInitialized();
        }
    }
    QX_LOG(
        "Engine sub-process of type %s ends: the headless engine hosts its work in the browser process.",
        type.c_str());
    return 0;
}

bool HeadlessEngine::Initialize(const CefMainArgs& args, const CefSettings& settings,
                                CefRefPtr<CefApp> application) {
    if (m_initialized) {
        QX_LOG("ERROR: the engine is already initialised.");
        return false;
    }
    CefRefPtr<CefCommandLine> commandLine = CommandLineOf(args);
    if (!commandLine->GetSwitchValue("type").empty()) {
        QX_LOG("ERROR: CefInitialize called in an engine sub-process.");
        return false;
    }
    m_threads.BindUi();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_settings = settings;
        m_app = application;
        m_cookies = MakeCookieManager();
        m_requestContext = MakeRequestContext(m_cookies);
    }
    for (const CefString* folder : {&settings.cache_path, &settings.root_cache_path}) {
        if (folder->empty()) continue;
        std::error_code ec;
        std::filesystem::create_directories(folder->ToString(), ec);
        if (ec)
            QX_LOG("WARNING: cannot create the cache folder %s: %s", folder->c_str(),
                   ec.message().c_str());
    }
    if (!settings.log_file.empty()) {
        std::error_code ec;
        const std::filesystem::path logPath = settings.log_file.ToString();
        if (logPath.has_parent_path())
            std::filesystem::create_directories(logPath.parent_path(), ec);
        auto file = std::make_unique<std::ofstream>(logPath, std::ios::app);
        if (*file) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_logFile = std::move(file);
        } else {
            QX_LOG("WARNING: cannot open the engine log file %s.", settings.log_file.c_str());
        }
    }
    Log("Engine starting (headless; renderer in-process). User agent: " + UserAgent());
    if (settings.remote_debugging_port > 0)
        Log("WARNING: remote debugging on port " + std::to_string(settings.remote_debugging_port) +
            " is not available: the headless engine has no DevTools server.");
    if (settings.persist_session_cookies)
        Log("Cookies are kept in memory for the life of the engine context; nothing is written to the cache.");
    if (application) {
        application->OnBeforeCommandLineProcessing("", commandLine);
        SchemeRecorder registrar;
        application->OnRegisterCustomSchemes(&registrar);
    }
    m_threads.Start(application);
    m_initialized = true;
    QX_LOG("Engine initialised (headless, renderer in-process).");
    if (application) {
        if (auto handler = application->GetBrowserProcessHandler()) handler->OnContextInitialized();
    }
    return true;
}

void HeadlessEngine::RunMessageLoop() {
    m_threads.RunMessageLoop();
}

void HeadlessEngine::QuitMessageLoop() {
    m_threads.QuitMessageLoop();
}

void HeadlessEngine::DoMessageLoopWork() {
    m_threads.DoMessageLoopWork();
}

void HeadlessEngine::Shutdown() {
    // From here on the engine counts as stopped: no new browsers or posted tasks from outside,
    // and callers waiting on the renderer side see it and give up.
    if (!m_initialized.exchange(false)) return;
    if (!OnUiThread()) QX_LOG("WARNING: CefShutdown called off the UI thread.");
    m_browsers.CloseAll();
    std::vector<std::shared_ptr<FetchJob>> jobs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [ptr, weak] : m_jobs)
            if (auto job = weak.lock()) jobs.push_back(job);
    }
    for (auto& job : jobs) job->Cancel();
    m_threads.Post(TID_IO, [] {});
    m_threads.Stop();
    auto factories = m_schemes.TakeAll();
    CefRefPtr<CefApp> app;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        app = std::move(m_app);
        m_jobs.clear();
        m_cookies = nullptr;
        m_requestContext = nullptr;
        m_settings = CefSettings();
    }
    m_browsers.DropAll();
    Log("Engine shut down.");
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_logFile.reset();
}

void HeadlessEngine::Log(const std::string& text) {
    QX_LOG_TEXT(text);
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (m_logFile) *m_logFile << text << std::endl;
}

std::string HeadlessEngine::UserAgent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_settings.user_agent.empty()) return m_settings.user_agent;
    const std::string product = m_settings.user_agent_product.empty()
                                    ? std::string("Chrome/138.0.7204.50")
                                    : m_settings.user_agent_product.ToString();
    return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) " + product +
           " Safari/537.36";
}

CefSettings HeadlessEngine::ActiveSettings() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

void HeadlessEngine::SetRendererAppFactory(std::function<CefRefPtr<CefApp>()> factory) {
    m_threads.SetRendererAppFactory(std::move(factory));
}

bool HeadlessEngine::PostTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs) {
    return m_threads.PostTask(threadId, task, delayMs, m_initialized);
}

bool HeadlessEngine::CurrentlyOn(CefThreadId threadId) {
    return m_threads.CurrentlyOn(threadId);
}

CefRefPtr<HeadlessBrowser> HeadlessEngine::CreateBrowserOnUi(
    const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const std::string& url,
    CefRefPtr<CefDictionaryValue> extraInfo, bool isPopup, CefWindowHandle opener) {
    CefRefPtr<HeadlessBrowser> browser =
        new HeadlessBrowser(this, m_browsers.TakeId(), client, windowInfo, isPopup, opener);
    m_browsers.Add(browser);
    AnnounceBrowserCreated(m_threads, browser, browser->MainFrame(), client, extraInfo);
    if (!url.empty()) browser->Navigate(browser->MainFrame(), url, TT_EXPLICIT, true);
    return browser;
}

CefRefPtr<CefBrowser> HeadlessEngine::CreateBrowser(const CefWindowInfo& windowInfo,
                                                    CefRefPtr<CefClient> client,
                                                    const CefString& url, const CefBrowserSettings&,
                                                    CefRefPtr<CefDictionaryValue> extraInfo,
                                                    bool sync) {
    if (!m_initialized) {
        QX_LOG("ERROR: a browser cannot be created before CefInitialize.");
        return nullptr;
    }
    if (sync) {
        if (!OnUiThread()) {
            QX_LOG("ERROR: CreateBrowserSync must run on the UI thread.");
            return nullptr;
        }
        return CreateBrowserOnUi(windowInfo, client, url, extraInfo, false, nullptr);
    }
    const std::string target = url;
    Post(TID_UI, [this, windowInfo, client, target, extraInfo] {
        CreateBrowserOnUi(windowInfo, client, target, extraInfo, false, nullptr);
    });
    return nullptr;
}

void HeadlessEngine::TrackJob(const std::shared_ptr<FetchJob>& job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs[job.get()] = job;
}

void HeadlessEngine::UntrackJob(FetchJob* job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.erase(job);
}

bool HeadlessEngine::RegisterSchemeHandlerFactory(const CefString& scheme, const CefString& domain,
                                                  CefRefPtr<CefSchemeHandlerFactory> factory) {
    return m_schemes.Register(scheme.ToString(), domain.ToString(), factory);
}

bool HeadlessEngine::ClearSchemeHandlerFactories() {
    m_schemes.TakeAll();
    return true;
}

CefRefPtr<CefCookieManager> HeadlessEngine::CookieManager() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cookies;
}

CefRefPtr<CefRequestContext> HeadlessEngine::GlobalRequestContext() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requestContext;
}

// ---- The active backend ---------------------------------------------------------------------
namespace {
std::unique_ptr<Backend>& BackendSlot() {
    static std::unique_ptr<Backend> backend = std::make_unique<HeadlessEngine>();
    return backend;
}
}  // namespace

Backend& ActiveBackend() {
    return *BackendSlot();
}

void SetBackend(std::unique_ptr<Backend> backend) {
    if (backend) BackendSlot() = std::move(backend);
}

HeadlessEngine* ActiveHeadlessEngine() {
    return dynamic_cast<HeadlessEngine*>(BackendSlot().get());
}

CefRefPtr<CefTask> MakeClosureTask(std::function<void()> closure) {
    return new ClosureTask(std::move(closure));
}

}  // namespace cef_engine
