/*
 * Carries page calls to the frame window: the sending side filters a call and posts its two
 * payloads, and the receiving side exchanges the message's tokens for them.
 */
#include "apps/Wardmere/PageCallForwarding.h"

#include "apps/Wardmere/MessagePayloads.h"
#include "apps/Wardmere/PageCallPolicy.h"
#include "apps/Wardmere/WebAssetServer.h"

bool ForwardPageCall(HWND frame, int handlerKind, const std::string& frameUrl, std::unique_ptr<std::string> name,
                     std::unique_ptr<std::vector<std::string>> arguments) {
    if (!name || !arguments) return false;
    // Needs the null test above, as it dereferences name. A refused call's payloads are freed on
    // return.
    if (!pagecallpolicy::AcceptPageCall(handlerKind, frameUrl, *name, WebAssetServer::WebApplicationHost())) return false;
    return MessagePayloads::Process().Post(frame, WM_PROCESS_CEF_MESSAGE, std::move(name), std::move(arguments));
}

PageCall TakePageCall(WPARAM nameToken, LPARAM argumentsToken) {
    PageCall call;
    // The message id must match the one used for posting.
    call.name = MessagePayloads::Process().Take<std::string>(WM_PROCESS_CEF_MESSAGE, nameToken);
    call.arguments =
        MessagePayloads::Process().Take<std::vector<std::string>>(WM_PROCESS_CEF_MESSAGE, static_cast<WPARAM>(argumentsToken));
    return call;
}
