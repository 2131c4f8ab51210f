/*
 * Sorts a process by its "type" switch; a null command line counts as the browser process.
 */
#include "Lorrimer/ClientApp.h"

namespace client {
ClientApp::ProcessType ClientApp::GetProcessType(CefRefPtr<CefCommandLine> commandLine) {
    if (!commandLine || !commandLine->HasSwitch("type")) return BrowserProcess;
    const std::string type = commandLine->GetSwitchValue("type");
    if (type == "renderer") return RendererProcess;
    if (type == "zygote") return ZygoteProcess;
    return OtherProcess;
}
}  // namespace client
