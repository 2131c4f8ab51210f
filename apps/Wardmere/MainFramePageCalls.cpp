// Page-function calls that reach the browser process: each runs its browser body here, on
// the UI thread, and the call's heap objects end here whatever happens.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Anvelle/Logger.h"
#include "Lorrimer/QXHFunctionFactory.h"
#include "Lorrimer/QXH_Function.h"
#include "apps/Wardmere/MainFrame.h"

LRESULT MainFrame::OnProcessCEFMessage(WPARAM wParam, LPARAM lParam) {
    std::unique_ptr<const std::string> name(reinterpret_cast<const std::string*>(wParam));
    std::unique_ptr<const std::vector<std::string>> args(reinterpret_cast<const std::vector<std::string>*>(lParam));
    if (!name || !args) return 0;
    std::unique_ptr<QXH_Function> function(QXHFunctionFactory::createQXHFunction(*name, *args));
    if (!function) {
        QX_LOG("Failed to process CEF message: unimplememted function: %s", name->c_str());
        return 0;
    }
    try {
        function->ExecuteInBrowserProcess();
    } catch (const std::exception& e) {
        QX_LOG("Failed to process CEF message: %s", e.what());
    } catch (...) {
        QX_LOG("%s", "Failed to process CEF message: unknown error");
    }
    return 0;
}
