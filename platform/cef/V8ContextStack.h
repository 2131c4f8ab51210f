#pragma once
// The renderer thread's stack of entered script contexts (engine internal).

#include "cef/CefV8.h"

namespace cef_engine {
void PushV8Context(CefRefPtr<CefV8Context> context);
// False when the context is not the innermost one.
bool PopV8Context(CefV8Context* context);
}  // namespace cef_engine
