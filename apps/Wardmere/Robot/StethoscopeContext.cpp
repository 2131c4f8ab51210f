#include "apps/Wardmere/Robot/StethoscopeContext.h"

#include "apps/Wardmere/Shell/WardmereApp.h"

StethoscopeContext StethoscopeContext::Station() {
    // Page calls and events need no window; the stethoscope posts to none.
    return StethoscopeContext{SessionOutputs::ForWindows(nullptr, nullptr), &theApp.GetFarrowby()};
}
