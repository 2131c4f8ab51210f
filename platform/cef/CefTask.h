#pragma once
// Tasks on the engine's named threads. Posting works between CefInitialize and CefShutdown
// (TID_UI also before CefInitialize once the UI thread is known: the thread that calls
// CefExecuteProcess/CefInitialize). TID_UI tasks run in the UI thread's message loop
// together with window messages.

#include <cstdint>
#include <functional>

#include "cef/CefBase.h"

enum cef_thread_id_t {
    TID_UI = 0,
    TID_FILE_BACKGROUND,
    TID_FILE_USER_VISIBLE,
    TID_FILE_USER_BLOCKING,
    TID_PROCESS_LAUNCHER,
    TID_IO,
    TID_RENDERER,
};
using CefThreadId = cef_thread_id_t;

class CefTask : public virtual CefBaseRefCounted {
public:
    virtual void Execute() = 0;
};

// False when the thread does not run (before CefInitialize or after CefShutdown).
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs);
bool CefCurrentlyOn(CefThreadId threadId);

// A task around a callable (our form of the engine's bound closures).
CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> closure);
inline bool CefPostTask(CefThreadId threadId, std::function<void()> closure) {
    return CefPostTask(threadId, CefCreateClosureTask(std::move(closure)));
}
inline bool CefPostDelayedTask(CefThreadId threadId, std::function<void()> closure,
                               int64_t delayMs) {
    return CefPostDelayedTask(threadId, CefCreateClosureTask(std::move(closure)), delayMs);
}

#define CEF_REQUIRE_UI_THREAD() ((void)CefCurrentlyOn(TID_UI))
#define CEF_REQUIRE_IO_THREAD() ((void)CefCurrentlyOn(TID_IO))
#define CEF_REQUIRE_RENDERER_THREAD() ((void)CefCurrentlyOn(TID_RENDERER))
