#pragma once
// What the browser bodies of several families share: the argument-count check and the media
// engine's one-call bodies (an action, a flag, a number), registered with the services
// (BrowserBodies.h).

#include <cstddef>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"
#include "cef/CefValues.h"

namespace engine_bodies {

inline bool HasItems(CefRefPtr<CefListValue> items, std::size_t count) {
    return items && items->GetSize() == count;
}

template <void (Farrowby::*action)()>
void EngineAction(PageFunction&, StationServices& services) {
    (services.GetFarrowby().*action)();
}

template <void (Farrowby::*setter)(bool)>
void EngineFlag(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 1)) (services.GetFarrowby().*setter)(items->GetBool(0));
}

template <void (Farrowby::*setter)(int)>
void EngineNumber(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 1)) (services.GetFarrowby().*setter)(items->GetInt(0));
}

}  // namespace engine_bodies
