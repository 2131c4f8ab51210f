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
    // A copy, so that changes the application makes in OnBeforeCommandLineProcessing do not alter
    // the global command line.
    return CefCommandLine::GetGlobalCommandLine()->Copy();
}

// Lets a plain closure travel through interfaces that take a CefTask; an empty closure runs as a
// no-op.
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

// Accepts each scheme and only logs its name; the options are ignored and a repeated name is
// accepted too. It is not reference counted, so Initialize keeps it on the stack for the length of
// one call.
class SchemeRecorder : public CefSchemeRegistrar {
public:
    bool AddCustomScheme(const CefString& schemeName, int) override {
        QX_LOG("Custom scheme %s registered.", schemeName.c_str());
        return true;
    }
};
}  // namespace

HeadlessEngine::HeadlessEngine() : BackendBase(EngineThreadSet::BlockingFile::kOwnThread) {}

HeadlessEngine::~HeadlessEngine() {
    // An engine destroyed while still initialised goes through the same ordered shutdown as an
    // explicit call.
    if (m_initialized) Shutdown();
}

int HeadlessEngine::ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application) {
    CefRefPtr<CefCommandLine> commandLine = CommandLineOf(args);
    const std::string type = commandLine->GetSwitchValue("type");
    // No "type" switch means this is the browser process. As with CefExecuteProcess, -1 tells the
    // caller to carry on, while the 0 returned for a sub-process is an exit code.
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
    CefRefPtr<CefCommandLine> commandLine = CommandLineOf(args);
    if (!commandLine->GetSwitchValue("type").empty()) {
        QX_LOG("ERROR: CefInitialize called in an engine sub-process.");
        return false;
    }
    CefRefPtr<CefCookieManager> cookies = MakeCookieManager();
    // A refusal here comes before any folder or log file is created.
    if (!BeginContext(settings, application, cookies, MakeRequestContext(cookies))) return false;
    for (const CefString* folder : {&settings.cache_path, &settings.root_cache_path}) {
        if (folder->empty()) continue;
        std::error_code ec;
        // The error_code form does not throw. A folder that cannot be made is only logged, and
        // start-up goes on.
        std::filesystem::create_directories(folder->ToString(), ec);
        if (ec)
            QX_LOG("WARNING: cannot create the cache folder %s: %s", folder->c_str(),
                   ec.message().c_str());
    }
    if (!settings.log_file.empty()) {
        std::error_code ec;
        const std::filesystem::path logPath = settings.log_file.ToString();
        // A bare file name such as "engine.log" has no parent to create. An error from creating
        // one is not checked here, because opening the file below then fails and is logged.
        if (logPath.has_parent_path())
            std::filesystem::create_directories(logPath.parent_path(), ec);
        // Opened for appending, so the lines of earlier runs are kept.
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
        // The empty process type stands for the browser process. The application sees the command
        // line first, then registers its schemes, and both are done before StartContext.
        application->OnBeforeCommandLineProcessing("", commandLine);
        SchemeRecorder registrar;
        application->OnRegisterCustomSchemes(&registrar);
    }
    StartContext(application);
    QX_LOG("Engine initialised (headless, renderer in-process).");
    return true;
}

void HeadlessEngine::Shutdown() {
    // From here on the engine counts as stopped: no new browsers or posted tasks from outside,
    // and callers waiting on the renderer side see it and give up.
    if (!BeginShutdown()) return;
    m_browsers.CloseAll();
    // The map holds weak pointers, so jobs still alive are first turned into strong ones. Cancel
    // runs after the lock is released because UntrackJob takes the same mutex.
    std::vector<std::shared_ptr<FetchJob>> jobs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [ptr, weak] : m_jobs)
            if (auto job = weak.lock()) jobs.push_back(job);
    }
    for (auto& job : jobs) job->Cancel();
    m_threads.Post(TID_IO, [] {});
    StopContext();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
    }
    m_browsers.DropAll();
    Log("Engine shut down.");
    // Taken only after the last Log call, which locks the same mutex itself; locking earlier would
    // deadlock.
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_logFile.reset();
}

void HeadlessEngine::Log(const std::string& text) {
    QX_LOG_TEXT(text);
    std::lock_guard<std::mutex> lock(m_logMutex);
    // The process logger gets the text in any case, this file only while it is open. std::endl
    // flushes each line, so it is not left in the buffer if the process dies.
    if (m_logFile) *m_logFile << text << std::endl;
}

std::string HeadlessEngine::UserAgent() {
    const CefSettings settings = ActiveSettings();
    // A full user agent from the settings wins outright. A product alone replaces just the Chrome
    // token: "Foo/1.0" ends the string with "Foo/1.0 Safari/537.36".
    if (!settings.user_agent.empty()) return settings.user_agent;
    const std::string product = settings.user_agent_product.empty()
                                    ? std::string("Chrome/138.0.7204.50")
                                    : settings.user_agent_product.ToString();
    return "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) " + product +
           " Safari/537.36";
}

CefRefPtr<HeadlessBrowser> HeadlessEngine::CreateBrowserOnUi(
    const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const std::string& url,
    CefRefPtr<CefDictionaryValue> extraInfo, bool isPopup, CefWindowHandle opener) {
    CefRefPtr<HeadlessBrowser> browser =
        new HeadlessBrowser(this, m_browsers.TakeId(), client, windowInfo, isPopup, opener);
    // The browser is registered and announced before its first navigation, so the client's
    // callbacks for that load concern a browser the engine already lists. An empty address leaves
    // it without a document, and a cancelled first navigation still returns the browser.
    m_browsers.Add(browser);
    AnnounceBrowserCreated(m_threads, browser, browser->MainFrame(), client, extraInfo);
    if (!url.empty()) browser->Navigate(browser->MainFrame(), url, TT_EXPLICIT, true);
    return browser;
}

void HeadlessEngine::TrackJob(const std::shared_ptr<FetchJob>& job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The weak pointer lets Shutdown find the job without prolonging its life; the raw pointer
    // serves only as the key.
    m_jobs[job.get()] = job;
}

void HeadlessEngine::UntrackJob(FetchJob* job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.erase(job);
}

// ---- The active backend ---------------------------------------------------------------------
namespace {
std::unique_ptr<Backend>& BackendSlot() {
    // Built on first use, so the headless engine is the default until SetBackend installs another.
    static std::unique_ptr<Backend> backend = std::make_unique<HeadlessEngine>();
    return backend;
}

// The renderer's app belongs to the program, not to one engine: the program sets it before it
// knows which engine CefInitialize will start, so every engine installed later gets it too.
std::function<CefRefPtr<CefApp>()>& RendererAppFactorySlot() {
    static std::function<CefRefPtr<CefApp>()> factory;
    return factory;
}
}  // namespace

Backend& ActiveBackend() {
    return *BackendSlot();
}

void SetBackend(std::unique_ptr<Backend> backend) {
    // Ignoring null keeps the slot filled, which ActiveBackend relies on when it dereferences it.
    if (!backend) return;
    // The new engine gets the stored factory before it becomes active. The assignment then
    // destroys the previous engine, so references obtained earlier from ActiveBackend are no
    // longer valid.
    if (RendererAppFactorySlot()) backend->SetRendererAppFactory(RendererAppFactorySlot());
    BackendSlot() = std::move(backend);
}

void SetRendererAppFactory(std::function<CefRefPtr<CefApp>()> factory) {
    // The slot keeps a copy for engines installed later; the current engine gets the original.
    RendererAppFactorySlot() = factory;
    ActiveBackend().SetRendererAppFactory(std::move(factory));
}

HeadlessEngine* ActiveHeadlessEngine() {
    // The cast gives null when the active backend is of another type, so callers must check the
    // result.
    return dynamic_cast<HeadlessEngine*>(BackendSlot().get());
}

CefRefPtr<CefTask> MakeClosureTask(std::function<void()> closure) {
    return new ClosureTask(std::move(closure));
}

}  // namespace cef_engine
