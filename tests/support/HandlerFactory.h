#pragma once
// A scheme-handler factory that answers every request with a new, default-made Handler: the
// factory half that the tests' resource handlers would otherwise each write again.

#include "cef/CefResourceHandler.h"

template <class Handler>
class NewHandlerFactory : public CefSchemeHandlerFactory {
public:
    CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                         const CefString&, CefRefPtr<CefRequest>) override {
        return new Handler();
    }
    IMPLEMENT_REFCOUNTING(NewHandlerFactory);
};
