/*
 * Takes the place of the waiting renderer: it opens the reply channel, runs the browser body to
 * its end and then picks up what was written.
 */
#include "Lorrimer/BrowserCallHarness.h"

#include <memory>

#include "Kestwin/PageCallMessage.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "Lorrimer/ReplyChannel.h"

BrowserCallOutcome RunBrowserBody(const std::string& name, CefRefPtr<CefListValue> items) {
    BrowserCallOutcome outcome;
    const std::string channel = name + "#" + std::to_string(lorrimer::NextCallNumber());
    // Opened before the function runs, because the body can connect only to a channel that has a
    // waiting end.
    std::unique_ptr<lorrimer::PipeHandle, void (*)(lorrimer::PipeHandle*)> server(
        lorrimer::OpenServer(channel), &lorrimer::Close);
    std::unique_ptr<QXH_Function> function(
        QXHFunctionFactory::createQXHFunction(name, PageCallMessage::BrowserArgs(items, channel)));
    if (!function) return outcome;
    outcome.created = true;
    function->ExecuteInBrowserProcess();
    function.reset();
    // A zero wait is enough for a reply the body wrote before it returned.
    if (server && lorrimer::WaitForReply(server.get(), std::chrono::milliseconds(0))) {
        std::lock_guard<std::mutex> lock(server->channel->mutex);
        outcome.replied = true;
        outcome.reply = server->channel->bytes;
    }
    return outcome;
}
