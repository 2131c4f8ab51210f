/*
 * Carries a function call made by a page to the main frame and runs it there. ForwardPageCall
 * checks the call against the policy and posts its name and arguments as the two payloads of one
 * window message; RunPageCallMessage takes them back through TakePageCall, builds the function and
 * executes it. If the call is refused or cannot be posted, a caller waiting on a reply channel
 * gets the function's initial reply instead.
 */
#include "apps/Wardmere/WebHost/PageCallForwarding.h"

#include <exception>

#include "Anvelle/Logger.h"
#include "Kestwin/PageCallMessage.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "Lorrimer/QXH_Function.h"
#include "Lorrimer/ReplyChannel.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/PageFunctionTable.h"
#include "apps/Wardmere/WebHost/PageCallPolicy.h"
#include "apps/Wardmere/WebHost/WebAssetServer.h"

namespace {

// A call that never reaches its body still owes its waiting caller an answer: left alone, the
// renderer would wait out the whole reply bound (on the built-in engine, with every other page
// call of every browser queued behind it).
void AnswerWithInitialReply(const std::string& name, const std::string& replyChannel) {
    // No channel means that nobody is waiting for an answer.
    if (replyChannel.empty()) return;
    const PageFunctionRow* row = FindPageFunctionRow(name);
    // A function without a table row or an initial reply still gets an answer, an empty one, which
    // ends the caller's wait.
    const std::string initial = row && row->initialReply ? row->initialReply : "";
    lorrimer::PipeHandle* channel = lorrimer::OpenClient(replyChannel);
    if (!channel) return;  // the caller gave up already
    lorrimer::WriteReply(channel, initial.data(), static_cast<unsigned>(initial.size()));
    lorrimer::Close(channel);
}

}  // namespace

bool ForwardPageCall(HWND frame, int handlerKind, const std::string& frameUrl,
                     std::unique_ptr<std::string> name,
                     std::unique_ptr<std::vector<std::string>> arguments) {
    if (!name || !arguments) return false;
    // Read now, because the arguments are moved away when the call is posted.
    const std::string replyChannel = PageCallMessage::ReplyChannelOf(*arguments);
    if (!pagecallpolicy::AcceptPageCall(handlerKind, frameUrl, *name,
                                        WebAssetServer::WebApplicationHost())) {
        AnswerWithInitialReply(*name, replyChannel);
        return false;
    }
    // Copied because Post takes over the name, while the failure path below still needs it for the
    // log and the reply.
    const std::string calledName = *name;
    if (MessagePayloads::Process().Post(frame, WM_PROCESS_CEF_MESSAGE, std::move(name),
                                        std::move(arguments)))
        return true;
    QX_LOG("ERROR: page call %s could not be posted to the main frame.", calledName.c_str());
    AnswerWithInitialReply(calledName, replyChannel);
    return false;
}

// The message id and the two types must match those used by Post in ForwardPageCall. Either result
// may be null, so callers check both.
PageCall TakePageCall(WPARAM nameToken, LPARAM argumentsToken) {
    PageCall call;
    call.name = MessagePayloads::Process().Take<std::string>(WM_PROCESS_CEF_MESSAGE, nameToken);
    call.arguments = MessagePayloads::Process().Take<std::vector<std::string>>(
        WM_PROCESS_CEF_MESSAGE, static_cast<WPARAM>(argumentsToken));
    return call;
}

LRESULT RunPageCallMessage(WPARAM nameToken, LPARAM argumentsToken) {
    const PageCall call = TakePageCall(nameToken, argumentsToken);  // freed on return
    // Both payloads were taken before this check, so if one is missing the other is still
    // released.
    if (!call.name || !call.arguments) return 0;
    // Exceptions end here and are logged, so none escapes into the message handling that called
    // this.
    try {
        std::unique_ptr<QXH_Function> function(
            QXHFunctionFactory::createQXHFunction(*call.name, *call.arguments));
        if (function) {
            function->ExecuteInBrowserProcess();  // its value is not used
        } else {
            QX_LOG("Failed to process CEF message: unimplememted function: %s", call.name->c_str());
        }
    } catch (const std::exception& e) {
        QX_LOG("Failed to process CEF message: %s", e.what());
    } catch (...) {
        QX_LOG("%s", "Failed to process CEF message: unknown error");
    }
    return 0;
}
