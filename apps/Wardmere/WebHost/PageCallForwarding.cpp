#include "apps/Wardmere/WebHost/PageCallForwarding.h"

#include <exception>

#include "Anvelle/Logger.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "Lorrimer/QXH_Function.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/WebHost/PageCallPolicy.h"
#include "apps/Wardmere/WebHost/WebAssetServer.h"

bool ForwardPageCall(HWND frame, int handlerKind, const std::string& frameUrl,
                     std::unique_ptr<std::string> name,
                     std::unique_ptr<std::vector<std::string>> arguments) {
    if (!name || !arguments) return false;
    if (!pagecallpolicy::AcceptPageCall(handlerKind, frameUrl, *name,
                                        WebAssetServer::WebApplicationHost()))
        return false;
    return MessagePayloads::Process().Post(frame, WM_PROCESS_CEF_MESSAGE, std::move(name),
                                           std::move(arguments));
}

PageCall TakePageCall(WPARAM nameToken, LPARAM argumentsToken) {
    PageCall call;
    call.name = MessagePayloads::Process().Take<std::string>(WM_PROCESS_CEF_MESSAGE, nameToken);
    call.arguments = MessagePayloads::Process().Take<std::vector<std::string>>(
        WM_PROCESS_CEF_MESSAGE, static_cast<WPARAM>(argumentsToken));
    return call;
}

LRESULT RunPageCallMessage(WPARAM nameToken, LPARAM argumentsToken) {
    const PageCall call = TakePageCall(nameToken, argumentsToken);  // freed on return
    if (!call.name || !call.arguments) return 0;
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
