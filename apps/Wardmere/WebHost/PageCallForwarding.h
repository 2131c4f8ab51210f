#pragma once
// The browser process's half of a page call: the call callback of every browser handler
// posts WM_PROCESS_CEF_MESSAGE to the main frame with the name and the arguments as payload
// tokens (MessagePayloads.h); the main frame's handler takes them back. Calls that the policy
// refuses (PageCallPolicy.h) or that cannot be posted are dropped and freed; a waiting one is
// answered at once with its row's initial reply.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/Wardmere/Core/MainFrameMessages.h"
#include "win32/Types.h"

struct PageCall {
    std::unique_ptr<std::string> name;
    std::unique_ptr<std::vector<std::string>> arguments;
};

// Engine thread: posts the call to `frame` when the policy accepts it (frameUrl may be empty
// when the framework does not give it). False when refused or when the post failed; the
// payload is freed either way.
bool ForwardPageCall(HWND frame, int handlerKind, const std::string& frameUrl,
                     std::unique_ptr<std::string> name,
                     std::unique_ptr<std::vector<std::string>> arguments);

// UI thread, in the handler: the call of a message's two tokens; either part is null when its
// token is unknown (a value posted from outside), and then nothing should run.
PageCall TakePageCall(WPARAM nameToken, LPARAM argumentsToken);

// The main frame's handler body (MainFrame::OnProcessCEFMessage): runs the function's browser
// body (QXHFunctionFactory) for a call whose two parts are both known; logs an unknown name or
// a body that throws, and goes on. The payload is freed in every case. Returns 0.
LRESULT RunPageCallMessage(WPARAM nameToken, LPARAM argumentsToken);
