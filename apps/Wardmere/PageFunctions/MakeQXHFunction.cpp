/*
 * Turns a type-information name into the plain class name under which page functions are
 * registered.
 */
#include "apps/Wardmere/PageFunctions/MakeQXHFunction.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string BareClassName(const char* typeInfoName) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free must release it.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeInfoName, nullptr, nullptr, &status), &std::free);
    std::string name = (status == 0 && demangled) ? demangled.get() : typeInfoName;
    const auto at = name.find("class ");
    if (at != std::string::npos) name.erase(at, 6);
    return name;
}
