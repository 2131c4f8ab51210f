#pragma once
// The engine's named threads (CefThreadId) as every engine back-end keeps them: the UI loop of
// the thread that started the engine, an IO thread, the file threads, and a thread that plays
// the renderer's main thread, where the render-process handler of the renderer's app lives.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "cef/CefApp.h"
#include "cef/CefTask.h"
#include "cef/EngineThreads.h"

namespace cef_engine {

class EngineThreadSet {
public:
    // Whether TID_FILE_USER_BLOCKING has a thread of its own or shares the file thread.
    enum class BlockingFile { kOwnThread, kShared };
    explicit EngineThreadSet(BlockingFile blockingFile);

    // UI thread. The calling thread becomes the UI thread (its message queue is made now).
    void BindUi();
    bool OnUiThread() const { return std::this_thread::get_id() == m_uiThread; }
    void RunMessageLoop();  // refused off the UI thread
    void QuitMessageLoop() { m_ui->Quit(); }
    void DoMessageLoopWork() { m_ui->RunPending(); }

    // The renderer's app: made on the renderer thread at its start, by this factory when one
    // is set, else the browser process's application is used.
    void SetRendererAppFactory(std::function<CefRefPtr<CefApp>()> factory);
    CefRefPtr<CefRenderProcessHandler> RendererHandler();  // renderer thread

    // Starts the IO, file and renderer threads.
    void Start(CefRefPtr<CefApp> application);
    // Ends the renderer thread, then IO and file threads (each runs what is due first), runs
    // the UI work queued now and drops delayed UI work.
    void Stop();

    bool Post(CefThreadId threadId, Closure task,
              std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // The public form: a null task is refused, and so is any thread but the UI thread while
    // the engine does not run.
    bool PostTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs,
                  bool engineRunning);
    bool CurrentlyOn(CefThreadId threadId);

private:
    TaskThread* Worker(CefThreadId threadId);  // null for the UI thread

    const bool m_ownBlockingFile;
    std::thread::id m_uiThread;  // set by BindUi before any other thread asks
    std::unique_ptr<UiLoop> m_ui;
    TaskThread m_io{"CefIO"};
    TaskThread m_fileBlocking{"CefFileBlocking"};
    TaskThread m_file{"CefFile"};
    TaskThread m_renderer{"CefRenderer"};

    std::mutex m_mutex;  // guards the factory
    std::function<CefRefPtr<CefApp>()> m_rendererAppFactory;
    CefRefPtr<CefApp> m_rendererApp;  // renderer thread
};

}  // namespace cef_engine
