#pragma once
// A Mutex known by name to every process of the user (the single-instance and popup mutexes).

#include "Anvelle/Mutex.h"

class NamedMutex : public Mutex {
public:
    NamedMutex(const char* name, bool initiallyOwned, bool openExisting)
        : Mutex(std::string(name ? name : ""), initiallyOwned, openExisting) {}
};
