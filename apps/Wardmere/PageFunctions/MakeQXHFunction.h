#pragma once
// The creator of a page-function class: a new object named after its class, so the name
// the page calls, the registration key and GetName() are one and the same.

#include <string>
#include <typeinfo>

#include "Lorrimer/QXH_Function.h"

// The readable name of a type-information name, without a leading "class " (some compilers
// spell class names so).
std::string BareClassName(const char* typeInfoName);

template <class T>
QXH_Function* MakeQXHFunction() {
    T* function = new T();
    function->SetName(BareClassName(typeid(T).name()));
    return function;
}
