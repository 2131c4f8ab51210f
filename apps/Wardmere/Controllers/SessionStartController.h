#pragma once
// "app/startSession": GET (the command pipe's form, answers 204) and POST (JSON boolean).
// A start before sign-in is kept by the post-authentication command manager.

#include <memory>

#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

class FMS2UserAuthentication;
class SessionEnvironment;
class VIXAPostAuthenticationCommandMgr;
struct SessionStartControllerIMPL;

class SessionStartController {
public:
    static constexpr const char* kBasePath = "app/startSession";

    // environment: the session commands' (handed to each start it makes).
    SessionStartController(std::shared_ptr<SessionEnvironment> environment,
                           FMS2UserAuthentication* userAuth,
                           std::shared_ptr<VIXAPostAuthenticationCommandMgr> postAuthCommandMgr);
    Response Index(const Request& request);
    Response Create(const Request& request);

private:
    std::shared_ptr<SessionStartControllerIMPL> m_impl;
};
