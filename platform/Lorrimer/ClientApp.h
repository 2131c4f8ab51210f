#pragma once
// The engine process type of a command line.

#include "cef/CefCommandLine.h"

namespace client {
class ClientApp {
public:
    enum ProcessType {
        BrowserProcess = 0,
        RendererProcess = 1,
        ZygoteProcess = 2,
        OtherProcess = 3
    };
    // No "type" switch: browser; "renderer"; "zygote"; any other value: other.
    static ProcessType GetProcessType(CefRefPtr<CefCommandLine> commandLine);
};
}  // namespace client
