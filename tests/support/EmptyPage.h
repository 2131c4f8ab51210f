#pragma once
// An empty page (status 200, no body) at every address of the host it is registered for: for
// tests and benchmarks that need a browser whose main frame has loaded and nothing more, as
// the page-call tests do (CefRegisterSchemeHandlerFactory("https", "vixa", new
// EmptyPageFactory())).

#include "cef/CefResourceHandler.h"
#include "tests/support/HandlerFactory.h"

class EmptyPageHandler : public CefResourceHandler {
public:
    // The older protocol on purpose: the engines serve it as well as Open/Read.
    bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
        callback->Continue();
        return true;
    }
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& length, CefString&) override {
        response->SetStatus(200);
        length = 0;
    }
    void Cancel() override {}
    IMPLEMENT_REFCOUNTING(EmptyPageHandler);
};

using EmptyPageFactory = NewHandlerFactory<EmptyPageHandler>;
