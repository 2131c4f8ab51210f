/*
 * Creates page-function objects by name for both sides of a call, storing text arguments for the
 * browser side and script values for the renderer side.
 */
#include "Lorrimer/QXHFunctionFactory.h"

// Lookups take no lock, so the map must not change once calls are running.
std::map<std::string, QXHFunctionFactory::Creator> QXHFunctionFactory::map;

namespace {
QXH_Function* Make(const std::string& name) {
    auto it = QXHFunctionFactory::map.find(name);
    if (it == QXHFunctionFactory::map.end() || !it->second) return nullptr;
    QXH_Function* function = it->second();
    // The name is needed later for messages and reply channels; one set by the creator is kept.
    if (function && function->GetName().empty()) function->SetName(name);
    return function;
}
}  // namespace

QXH_Function* QXHFunctionFactory::createQXHFunction(const std::string& name,
                                                    const std::vector<std::string>& arguments) {
    QXH_Function* function = Make(name);
    if (function) function->SetArgumentsForBrowser(arguments);
    return function;
}

QXH_Function* QXHFunctionFactory::createQXHFunction(
    const std::string& name, const std::vector<CefRefPtr<CefV8Value>>& arguments) {
    QXH_Function* function = Make(name);
    if (function) function->SetArgumentsForRenderer(arguments);
    return function;
}
