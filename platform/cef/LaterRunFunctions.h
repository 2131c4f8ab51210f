#pragma once
// Page functions whose body runs in the page later, not in place: an engine whose pages run in
// processes of their own calls such a function by sending it there, and the call returns at
// once. A caller that must know whether the page ran it (a page event the station waits on)
// asks through this. The built-in engine runs every function in place and has none.

#include <functional>

#include "cef/CefV8.h"

namespace cef_engine {

class LaterRunFunctions {
public:
    virtual ~LaterRunFunctions() = default;
    // Runs the function with the arguments in its page; ran(true) once the page has run it to
    // its end, ran(false) when its page no longer has it or it threw. Nothing is told while the
    // page does not run it (a hung or gone page); ran may be called on any thread.
    virtual void RunThenTell(const CefV8ValueList& arguments,
                             std::function<void(bool ran)> ran) = 0;
};

}  // namespace cef_engine
