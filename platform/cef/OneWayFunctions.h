#pragma once
// Page functions that expect no answer. A V8 handler whose functions the page calls without
// wanting a value back (a mouse move, a camera step: sent many times a second) says so by name;
// an engine that serves page calls across processes lets the page go on at once for those. The
// built-in engine runs every call in place and does not ask.

#include <string>

namespace cef_engine {

class OneWayFunctions {
public:
    virtual ~OneWayFunctions() = default;
    // value: what the call gives the page at once, as JSON text (empty: undefined).
    virtual bool IsOneWay(const std::string& name, std::string& value) = 0;
};

}  // namespace cef_engine
