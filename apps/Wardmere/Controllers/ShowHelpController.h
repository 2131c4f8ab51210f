#pragma once
// "app/show-reference-help": opens the reference manual.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class ShowHelpController {
public:
    explicit ShowHelpController(StationServices& services) : m_services(services) {}
    static constexpr const char* kBasePath = "app/show-reference-help";
    // The application's reference-help manager opens the manual; always true.
    Response Create(const Request& request) const;

private:
    StationServices& m_services;
};
