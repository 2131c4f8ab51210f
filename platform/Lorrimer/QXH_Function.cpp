/*
 * Carries a page function's call from the renderer to the browser and brings the reply back. On
 * the renderer side WaitForReply opens a channel, sends its name along with the call and waits.
 * The browser-side object takes that name from its arguments, and its body uses
 * CreateNamedPipeClient and WriteNamedPipeClient to answer on the same channel. Handles opened on
 * either side are held in m_openHandles until they are closed.
 */
#include "Lorrimer/QXH_Function.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Anvelle/Logger.h"
#include "Kestwin/PageCallMessage.h"
#include "Lorrimer/ReplyChannel.h"
#include "cef/CefApp.h"
#include "cef/CefTask.h"
#include "cef/EngineBackend.h"

namespace {
// Milliseconds, shared by all calls of the process; atomic because it can be set on one thread
// while calls on others read it.
std::atomic<long long> g_replyTimeoutMs{60000};
}

QXH_Function::QXH_Function() = default;

QXH_Function::~QXH_Function() {
    // Closes what is still open, so a body need not close its client handle itself.
    for (void* handle : m_openHandles) lorrimer::Close(static_cast<lorrimer::PipeHandle*>(handle));
}

void QXH_Function::SetReplyTimeout(std::chrono::milliseconds timeout) {
    g_replyTimeoutMs = timeout.count();
}
std::chrono::milliseconds QXH_Function::GetReplyTimeout() {
    return std::chrono::milliseconds(g_replyTimeoutMs.load());
}

CefRefPtr<CefV8Value> QXH_Function::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    QX_LOG("WARNING: %s has no renderer body; the page gets no value.", m_name.c_str());
    return nullptr;
}

void QXH_Function::SetArgumentsForRenderer(const std::vector<CefRefPtr<CefV8Value>>& arguments) {
    m_rendererArguments = arguments;
}
std::vector<CefRefPtr<CefV8Value>> QXH_Function::GetArgumentsForRenderer() {
    return m_rendererArguments;
}

CefRefPtr<CefV8Value> QXH_Function::ExecuteInBrowserProcess() {
    QX_LOG("%s has no browser body; nothing to do.", m_name.c_str());
    return nullptr;
}

void QXH_Function::SetArgumentsForBrowser(const std::vector<std::string>& arguments) {
    m_browserArguments = arguments;
    // An entry "@reply=Foo#7" gives the channel "Foo#7"; an empty channel means that nobody waits.
    m_replyChannel = PageCallMessage::ReplyChannelOf(arguments);
}
const std::vector<std::string>& QXH_Function::GetArgumenstForBrowser() {
    return m_browserArguments;
}

CefRefPtr<CefListValue> QXH_Function::ConvertArgsToCEFListValue() {
    return PageCallMessage::ItemsOf(m_browserArguments);
}

void QXH_Function::SetName(const std::string& name) {
    m_name = name;
}
std::string QXH_Function::GetName() {
    return m_name;
}

bool QXH_Function::SendCall(CefRefPtr<CefFrame> frame, const std::string& replyChannel,
                            CefRefPtr<CefListValue> list) {
    if (!frame) {
        QX_LOG("ERROR: %s cannot be sent: no frame.", m_name.c_str());
        return false;
    }
    // The true below says that the message was handed to the frame, not that the browser side ran
    // it.
    frame->SendProcessMessage(PID_BROWSER, PageCallMessage::Make(m_name, replyChannel, list));
    return true;
}

bool QXH_Function::SendAsynchMessageToBrowserProcess(CefRefPtr<CefFrame> frame,
                                                     CefRefPtr<CefListValue> list) {
    // The empty channel name makes CreateNamedPipeClient refuse to open a reply on the other side.
    return SendCall(frame, std::string(), list);
}

bool QXH_Function::WaitForReply(CefRefPtr<CefFrame> frame, CefRefPtr<CefListValue> list,
                                std::string& reply) {
    reply.clear();
    // The call number keeps calls of the same function apart, for example "Foo#7" and "Foo#8".
    // CreateNamedPipeClient relies on this form.
    const std::string channel = m_name + "#" + std::to_string(lorrimer::NextCallNumber());
    // The waiting end must exist before the call is sent, or a quick reply would find no channel.
    void* server = CreateNamedPipeServer(channel);
    if (!server) return false;
    // Read once per call, so a later SetReplyTimeout does not change a wait in progress.
    const auto timeout = GetReplyTimeout();
    bool replied = false;
    if (SendCall(frame, channel, list)) {
        replied = CreateConnectNamedPipe(server, nullptr, static_cast<unsigned>(timeout.count()));
        if (replied) {
            auto* handle = static_cast<lorrimer::PipeHandle*>(server);
            // The writer shares these bytes, so they are copied under the channel's mutex and
            // before the handle is closed.
            std::lock_guard<std::mutex> lock(handle->channel->mutex);
            reply = handle->channel->bytes;
        } else {
            QX_LOG("ERROR: no reply to %s within %lld ms; the call fails with an empty reply.",
                   m_name.c_str(), static_cast<long long>(timeout.count()));
        }
    }
    // Closing the waiting end: a late reply finds no channel.
    std::erase(m_openHandles, server);
    // The handle was taken out of m_openHandles first; otherwise the destructor would close it a
    // second time.
    lorrimer::Close(static_cast<lorrimer::PipeHandle*>(server));
    return replied;
}

bool QXH_Function::SendSynchMessageToBrowserProcess(CefRefPtr<CefFrame> frame, std::string& reply,
                                                    CefRefPtr<CefListValue> list) {
    return WaitForReply(frame, list, reply);
}

bool QXH_Function::SendSynchMessageToBrowserProcess(CefRefPtr<CefFrame> frame, void* buffer,
                                                    unsigned size, CefRefPtr<CefListValue> list) {
    // Zeroed before anything can fail, so the caller never reads old contents.
    if (buffer && size) std::memset(buffer, 0, size);
    std::string reply;
    const bool replied = WaitForReply(frame, list, reply);
    // With a 16-byte buffer, a 5-byte reply leaves 11 zero bytes behind it. A 20-byte reply is cut
    // to 16 with no terminating zero, and the result is still true.
    if (replied && buffer) std::memcpy(buffer, reply.data(), std::min<size_t>(size, reply.size()));
    return replied;
}

void* QXH_Function::GetPipeHandle() {
    return m_pipeHandle;
}
// Stores the pointer only. It is not added to m_openHandles, so the destructor does not close a
// handle on account of this call.
void QXH_Function::SetPipeHandle(void* handle) {
    m_pipeHandle = handle;
}

void* QXH_Function::CreateNamedPipeServer(const std::string& name) {
    lorrimer::PipeHandle* handle = lorrimer::OpenServer(name);
    // Remembered so that the destructor closes it if the caller does not.
    if (handle) m_openHandles.push_back(handle);
    return handle;
}

bool QXH_Function::CreateConnectNamedPipe(void* serverHandle, void*, unsigned timeoutMs) {
    auto* server = static_cast<lorrimer::PipeHandle*>(serverHandle);
    // A caller on the UI thread (a renderer body run there directly) keeps the UI loop going,
    // or the browser body that writes the reply could never run. Every caller gives up when
    // the engine shuts down, so CefShutdown is not held up by a call that will get no reply.
    if (!server) return false;
    if (!cef_engine::ActiveBackend().Initialized()) {
        QX_LOG("ERROR: the engine does not run; %s ends without a reply.", server->name.c_str());
        // With no engine running there is nothing to wait for, but a reply that is already there
        // still counts.
        return lorrimer::WaitForReply(server, std::chrono::milliseconds(0));
    }
    const bool onUi = CefCurrentlyOn(TID_UI);
    switch (lorrimer::AwaitReply(server, std::chrono::milliseconds(timeoutMs), onUi)) {
        case lorrimer::WaitEnd::Replied:
            return true;
        case lorrimer::WaitEnd::EngineStopping:
            QX_LOG("ERROR: the engine is shutting down; %s ends without a reply.",
                   server->name.c_str());
            return false;
        // Not logged here, unlike the engine's shutdown; WaitForReply writes the line with the
        // time-out.
        case lorrimer::WaitEnd::TimedOut:
            break;
    }
    return false;
}

void* QXH_Function::CreateNamedPipeClient(const std::string& name) {
    if (m_replyChannel.empty()) {
        QX_LOG("ERROR: %s: this call expects no reply.", name.c_str());
        return nullptr;
    }
    // Splits at the last '#', so a function name may contain one itself: "A#B#12" belongs to
    // "A#B". The comparison keeps a body from answering under another function's name.
    const auto hash = m_replyChannel.rfind('#');
    if (hash == std::string::npos || m_replyChannel.substr(0, hash) != name) {
        QX_LOG("ERROR: reply channel %s does not belong to %s.", m_replyChannel.c_str(),
               name.c_str());
        return nullptr;
    }
    lorrimer::PipeHandle* handle = lorrimer::OpenClient(m_replyChannel);
    if (!handle) {
        QX_LOG("ERROR: the caller of %s no longer waits for its reply.", name.c_str());
        return nullptr;
    }
    m_openHandles.push_back(handle);
    return handle;
}

// Accepts null, so a body can pass on the result of CreateNamedPipeClient unchecked and gets -1 if
// that failed.
int QXH_Function::WriteNamedPipeClient(void* handle, const void* buffer, unsigned size) {
    if (!handle) {
        QX_LOG("ERROR: %s: no reply channel to write to.", m_name.c_str());
        return -1;
    }
    return lorrimer::WriteReply(static_cast<lorrimer::PipeHandle*>(handle), buffer, size);
}

int QXH_Function::WriteNamedPipeClient(void* handle, const std::string& text) {
    // Sends the characters without a terminating zero; the length travels as the size.
    return WriteNamedPipeClient(handle, text.data(), static_cast<unsigned>(text.size()));
}
