/*
 * Keeps one unowned pointer to the application's services: SetPageFunctionServices must store it
 * before Services is first called, and the object must outlive the later calls.
 */
#include "apps/Wardmere/PageFunctions/PageFunctionServices.h"

#include <cstdlib>

#include "Anvelle/Logger.h"
#include "apps/Wardmere/Core/StationServices.h"

namespace {
StationServices* g_services = nullptr;  // written once by the registration, read afterwards
}  // namespace

StationServices& Services() {
    if (!g_services) {
        QX_LOG("%s", "ERROR: a page function ran before the page functions were registered.");
        std::abort();
    }
    return *g_services;
}

void SetPageFunctionServices(StationServices& services) {
    g_services = &services;
}
