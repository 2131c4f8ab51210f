/*
 * Routes work by CefThreadId to the UI loop or to a worker thread, and brings those workers up and
 * down as a group. BindUi has to come first: it records the id that OnUiThread compares against
 * and ties the loop to the thread whose queue takes UI posts. Post and CurrentlyOn both resolve
 * other ids through Worker, so several ids can lead to the same thread.
 */
#include "cef/EngineThreadSet.h"

#include <algorithm>

#include "Anvelle/Logger.h"
#include "cef/CefCommandLine.h"

namespace cef_engine {

EngineThreadSet::EngineThreadSet(BlockingFile blockingFile)
    : m_ownBlockingFile(blockingFile == BlockingFile::kOwnThread), m_ui(MakeUiLoop()) {}

void EngineThreadSet::BindUi() {
    m_uiThread = std::this_thread::get_id();
    m_ui->BindToCurrentThread();
}

void EngineThreadSet::RunMessageLoop() {
    if (!OnUiThread()) {
        QX_LOG("ERROR: the message loop runs on the UI thread only.");
        return;
    }
    m_ui->RunUntilQuit();
}

void EngineThreadSet::SetRendererAppFactory(std::function<CefRefPtr<CefApp>()> factory) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rendererAppFactory = std::move(factory);
}

CefRefPtr<CefRenderProcessHandler> EngineThreadSet::RendererHandler() {
    return m_rendererApp ? m_rendererApp->GetRenderProcessHandler() : nullptr;
}

void EngineThreadSet::Start(CefRefPtr<CefApp> application) {
    m_io.Start();
    if (m_ownBlockingFile) m_fileBlocking.Start();
    m_file.Start();
    std::function<CefRefPtr<CefApp>()> factory;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock but called without it on the renderer thread; a factory set later
        // counts from the next Start.
        factory = m_rendererAppFactory;
    }
    // The renderer starts last, so its start hook can already post to the IO and file threads.
    m_renderer.Start(
        [this, factory, application] {
            CefRefPtr<CefApp> app = factory ? factory() : application;
            if (app)
                app->OnBeforeCommandLineProcessing("renderer", CefCommandLine::CreateCommandLine());
            // Stored before the handler is asked for, because RendererHandler reads m_rendererApp.
            m_rendererApp = app;
            if (auto handler = RendererHandler()) handler->OnWebKitInitialized();
        },
        [this] { m_rendererApp = nullptr; });
}

// The renderer ends first, while the IO and file threads still take what its last tasks post. The
// UI queue is run after the joins, so UI work those threads posted while ending is not lost.
void EngineThreadSet::Stop() {
    m_renderer.Stop();
    m_io.Stop();
    m_fileBlocking.Stop();
    m_file.Stop();
    m_ui->RunPending();
    m_ui->DropPending();
}

// Null also stands for an unknown id, so callers deal with TID_UI before they come here.
TaskThread* EngineThreadSet::Worker(CefThreadId threadId) {
    switch (threadId) {
        case TID_UI:
            return nullptr;
        case TID_IO:
            return &m_io;
        case TID_FILE_USER_BLOCKING:
            return m_ownBlockingFile ? &m_fileBlocking : &m_file;
        case TID_FILE_BACKGROUND:
        case TID_FILE_USER_VISIBLE:
        case TID_PROCESS_LAUNCHER:
            return &m_file;
        case TID_RENDERER:
            return &m_renderer;
    }
    return nullptr;
}

bool EngineThreadSet::Post(CefThreadId threadId, Closure task, std::chrono::milliseconds delay) {
    if (threadId == TID_UI) return m_ui->Post(std::move(task), delay);
    TaskThread* thread = Worker(threadId);
    return thread && thread->Post(std::move(task), delay);
}

bool EngineThreadSet::PostTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64_t delayMs,
                               bool engineRunning) {
    if (!task) return false;
    if (threadId != TID_UI && !engineRunning) return false;
    // A negative delay counts as 0: -5 is posted like 0.
    return Post(
        threadId, [task] { task->Execute(); },
        std::chrono::milliseconds(std::max<int64_t>(0, delayMs)));
}

bool EngineThreadSet::CurrentlyOn(CefThreadId threadId) {
    if (threadId == TID_UI) return OnUiThread();
    TaskThread* thread = Worker(threadId);
    return thread && thread->IsCurrent();
}

}  // namespace cef_engine
