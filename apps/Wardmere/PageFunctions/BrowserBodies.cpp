/*
 * Keeps one process-wide map from page function name to browser body, filled at start-up and then
 * searched for each call.
 */
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"

#include <map>
#include <utility>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Core/PageFunctionTable.h"

namespace {
// Built on first use, so registration does not depend on the order in which static objects are
// created.
std::map<std::string, BrowserBody>& Bodies() {
    static std::map<std::string, BrowserBody> bodies;
    return bodies;
}
}  // namespace

bool AddBrowserBody(const std::string& name, BrowserBody body) {
    if (!FindPageFunctionRow(name) || !body) {
        QX_LOG("ERROR: no browser body can be added for %s: not a page function.", name.c_str());
        return false;
    }
    // Adding a name again replaces its earlier body.
    Bodies()[name] = std::move(body);
    return true;
}

bool AddBrowserBody(const std::string& name, ServicesBody body, StationServices& services) {
    // Wrapped in the lambda, a null pointer would look like a usable body and pass the check
    // above, so an empty one is passed on to be refused.
    if (!body) return AddBrowserBody(name, BrowserBody());
    return AddBrowserBody(name, [body, &services](PageFunction& call) { body(call, services); });
}

// Returns a copy, empty for an unknown name; test it before calling.
BrowserBody FindBrowserBody(const std::string& name) {
    auto it = Bodies().find(name);
    return it == Bodies().end() ? nullptr : it->second;
}

void ClearBrowserBodies() {
    Bodies().clear();
}
