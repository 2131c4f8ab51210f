#pragma once
// Process start-up, the application object of each process and the engine's life cycle.
//
// Process model of the built-in headless engine: a process whose command line carries
// "--type=<name>" is an engine sub-process; CefExecuteProcess runs its (short) life and
// returns its exit code 0. Without the switch CefExecuteProcess returns -1 (browser process).
// The browser process hosts the renderer side in-process on its own thread (TID_RENDERER),
// as the engine's single-process mode does: the render-process handler, script handlers and
// process messages run there. The renderer's application object is the one the factory of
// CefSetRendererAppFactory makes (what this program would create when started as
// "--type=renderer"); without a factory the browser application's render-process handler
// is used.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cef/CefBase.h"
#include "cef/CefBrowser.h"
#include "cef/CefClient.h"
#include "cef/CefCommandLine.h"
#include "cef/CefString.h"
#include "cef/CefV8.h"
#include "cef/CefValues.h"
#include "win32/Types.h"

class CefSchemeRegistrar {
public:
    virtual ~CefSchemeRegistrar() = default;
    virtual bool AddCustomScheme(const CefString& schemeName, int options) = 0;
};

class CefPreferenceRegistrar {
public:
    virtual ~CefPreferenceRegistrar() = default;
};

enum cef_preferences_type_t {
    CEF_PREFERENCES_TYPE_GLOBAL = 0,
    CEF_PREFERENCES_TYPE_REQUEST_CONTEXT
};

class CefResourceBundleHandler : public virtual CefBaseRefCounted {};
class CefRequestContextHandler : public virtual CefBaseRefCounted {};
class CefDOMNode : public virtual CefBaseRefCounted {};
class CefV8StackTrace : public virtual CefBaseRefCounted {};

class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
public:
    virtual void OnRegisterCustomPreferences(cef_preferences_type_t type,
                                             CefRawPtr<CefPreferenceRegistrar> registrar) {}
    // UI thread, from inside CefInitialize.
    virtual void OnContextInitialized() {}
    virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine) {}
    virtual bool OnAlreadyRunningAppRelaunch(CefRefPtr<CefCommandLine> commandLine,
                                             const CefString& currentDirectory) {
        return false;
    }
    virtual void OnScheduleMessagePumpWork(int64_t delayMs) {}
    virtual CefRefPtr<CefClient> GetDefaultClient() { return nullptr; }
    virtual CefRefPtr<CefRequestContextHandler> GetDefaultRequestContextHandler() {
        return nullptr;
    }
};

class CefRenderProcessHandler : public virtual CefBaseRefCounted {
public:
    virtual void OnWebKitInitialized() {}
    virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefDictionaryValue> extraInfo) {}
    virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) {}
    virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
    virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefV8Context> context) {}
    virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context) {}
    virtual void OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefV8Context> context,
                                     CefRefPtr<CefV8Exception> exception,
                                     CefRefPtr<CefV8StackTrace> stackTrace) {}
    virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      CefRefPtr<CefDOMNode> node) {}
    virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                          CefProcessId sourceProcess,
                                          CefRefPtr<CefProcessMessage> message) {
        return false;
    }
};

class CefApp : public virtual CefBaseRefCounted {
public:
    // processType is empty in the browser process.
    virtual void OnBeforeCommandLineProcessing(const CefString& processType,
                                               CefRefPtr<CefCommandLine> commandLine) {}
    virtual void OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {}
    virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
    virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
    virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// The process's arguments. The HINSTANCE form takes the process's own command line.
struct CefMainArgs {
    CefMainArgs() = default;
    explicit CefMainArgs(HINSTANCE instance_) : instance(instance_) {}
    CefMainArgs(int argc_, char** argv_) : argc(argc_), argv(argv_) {}
    HINSTANCE instance = nullptr;
    int argc = 0;
    char** argv = nullptr;
};

struct CefSettings {
    bool no_sandbox = true;
    CefString browser_subprocess_path;
    CefString framework_dir_path;
    bool multi_threaded_message_loop = false;
    bool external_message_pump = false;
    bool windowless_rendering_enabled = false;
    bool command_line_args_disabled = false;
    CefString cache_path;
    CefString root_cache_path;
    int persist_session_cookies = 0;
    CefString user_agent;
    CefString user_agent_product;
    CefString locale;
    CefString log_file;
    cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
    CefString javascript_flags;
    CefString resources_dir_path;
    CefString locales_dir_path;
    int remote_debugging_port = 0;
    int uncaught_exception_stack_size = 0;
    uint32_t background_color = 0;
    CefString accept_language_list;
    CefString cookieable_schemes_list;
};

// Sub-process: runs it and returns its exit code (>= 0). Browser process: -1.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                      void* windowsSandboxInfo);
// Browser process: starts the engine's threads and the in-process renderer, calls the
// browser-process handler's OnContextInitialized from inside, and returns true. False when
// already initialised or in a sub-process.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                   CefRefPtr<CefApp> application, void* windowsSandboxInfo);
// Runs the UI thread's message loop (window messages and UI tasks) until CefQuitMessageLoop.
void CefRunMessageLoop();
void CefQuitMessageLoop();
// Runs the UI work that is due now, without waiting.
void CefDoMessageLoopWork();
// Closes every browser still open, stops and joins every engine thread, forgets the
// registrations. The engine may then be initialised again.
void CefShutdown();

// Makes the application object of the in-process renderer (see above). Set it before
// CefInitialize; an empty function removes it.
void CefSetRendererAppFactory(std::function<CefRefPtr<CefApp>()> factory);

// The settings CefInitialize was given (empty before).
CefSettings CefGetActiveSettings();
