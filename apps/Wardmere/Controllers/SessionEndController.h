#pragma once
// "app/endSession": GET (answers 204) and POST (JSON boolean). Never deferred.

#include <memory>

#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

class SessionEnvironment;
struct SessionEndControllerIMPL;

class SessionEndController {
public:
    static constexpr const char* kBasePath = "app/endSession";

    // environment: the session commands' (handed to each end it makes).
    explicit SessionEndController(std::shared_ptr<SessionEnvironment> environment);
    Response Index(const Request& request);
    Response Create(const Request& request);

private:
    std::shared_ptr<SessionEndControllerIMPL> m_impl;
};
