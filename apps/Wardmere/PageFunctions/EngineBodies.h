#pragma once
// What the browser bodies of several families share: the argument-count check and the media
// engine's one-call bodies (an action, a flag, a number).

#include <cstddef>

#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/PageFunctions/PageFunction.h"
#include "apps/Wardmere/PageFunctions/PageFunctionServices.h"
#include "cef/CefValues.h"

namespace engine_bodies {

inline bool HasItems(CefRefPtr<CefListValue> items, std::size_t count) {
    return items && items->GetSize() == count;
}

inline Farrowby& Engine() {
    return Services().GetFarrowby();
}

template <void (Farrowby::*action)()>
void EngineAction(PageFunction&) {
    (Engine().*action)();
}

template <void (Farrowby::*setter)(bool)>
void EngineFlag(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 1)) (Engine().*setter)(items->GetBool(0));
}

template <void (Farrowby::*setter)(int)>
void EngineNumber(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 1)) (Engine().*setter)(items->GetInt(0));
}

}  // namespace engine_bodies
