#pragma once
// The registry of page functions by name, filled once per process before the engine starts.

#include <map>
#include <string>
#include <vector>

#include "Lorrimer/QXH_Function.h"
#include "cef/CefV8.h"

class QXHFunctionFactory {
public:
    using Creator = QXH_Function* (*)();
    static std::map<std::string, Creator> map;

    // A new object from the name's creator with the arguments stored, or null for a name that
    // is not registered. The caller runs and deletes it.
    static QXH_Function* createQXHFunction(const std::string& name,
                                           const std::vector<std::string>& arguments);
    static QXH_Function* createQXHFunction(const std::string& name,
                                           const std::vector<CefRefPtr<CefV8Value>>& arguments);
};
