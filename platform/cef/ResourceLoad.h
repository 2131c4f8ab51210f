#pragma once
// The resource-handler protocol for one request (see CefResourceHandler.h), as every engine
// drives it on its IO thread: the client's resource-request handler first
// (OnBeforeResourceLoad, which may answer later), then a resource handler (the client's, else
// the registered scheme factory's), Open (or the older ProcessRequest), the response headers,
// and the body through Read (or the older ReadResponse once Read declines). Any step may be
// continued later, from any thread, by the callback it was given; a used callback does nothing
// again, and one that comes after the load ended is ignored.
//
// An engine derives from it for where the answer goes; the hooks run on the IO thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cef/CefBrowser.h"
#include "cef/CefClient.h"
#include "cef/CefResourceHandler.h"

namespace cef_engine {

class SchemeHandlerRegistry;

class ResourceLoad : public std::enable_shared_from_this<ResourceLoad> {
public:
    enum Step { kBeforeLoad = 1, kOpen, kRead, kReadResponse };

    // browser and frame may be null (a request of no page); chunk: the most one read asks for.
    ResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                 CefRefPtr<CefRequest> request, bool isNavigation, SchemeHandlerRegistry& schemes,
                 int chunk);
    virtual ~ResourceLoad() = default;

    // A waiting step continued (value: what the callback passed) or cancelled.
    void Resume(int step, int value);
    // Ends the load as failed: step 0 whatever waits, otherwise only while that step waits.
    // A handler that was opened is cancelled.
    void Fail(int step, cef_errorcode_t error, const std::string& why);

protected:
    // How a callback's continuation reaches the IO thread.
    virtual void ContinueOnIo(std::function<void()> next) = 0;
    // True once the load has answered; no step runs after.
    virtual bool Finished() = 0;
    // No handler answers the request; validUrl is false when the address is not a URL.
    virtual void NoHandler(const std::string& url, bool validUrl) = 0;
    // The headers are in (m_response, m_length, redirect): go on with ReadBody, or finish.
    virtual void OnHeaders(const CefString& redirect) = 0;
    // Bytes of the body, in order; offset: where they stand in the handler's whole body.
    virtual void OnData(const char* data, size_t count, int64_t offset) = 0;
    // The handler has delivered all the body that is wanted.
    virtual void OnSucceeded() = 0;
    // After Fail (the handler is cancelled already).
    virtual void OnFailed(cef_errorcode_t error, const std::string& why) = 0;
    // Whether the body wanted has been read: by default all the length the headers reported.
    virtual bool HaveAll() { return m_length > 0 && m_seen >= m_length; }

    // The first step: the client's resource-request handler, then the resource handler.
    void Begin();
    void ReadBody();
    // OnResourceLoadComplete for the client's resource-request handler (once; it is let go).
    void ReportComplete(cef_urlrequest_status_t status, cef_errorcode_t error, int64_t received);

    CefRefPtr<CefBrowser> m_browser;
    CefRefPtr<CefFrame> m_frame;
    CefRefPtr<CefRequest> m_request;
    CefRefPtr<CefResourceRequestHandler> m_requestHandler;
    CefRefPtr<CefResourceHandler> m_handler;
    CefRefPtr<CefResponse> m_response;
    int64_t m_length = -1;       // as the headers reported; -1 unknown
    int64_t m_seen = 0;          // bytes of the body the handler delivered
    bool m_handlerOpen = false;  // the handler was given the request and is not finished

private:
    class StepCallback;
    CefRefPtr<CefCallback> MakeCallback(int step);
    void PickHandler();
    void ReadHeaders();
    bool ReadOnce();  // false when waiting or finished
    void Take(size_t count);

    const bool m_isNavigation;
    SchemeHandlerRegistry& m_schemes;
    std::vector<char> m_buffer;
    bool m_legacyRead = false;  // the handler declined Read: ReadResponse from then on
    int m_step = 0;             // the step waiting for a callback, 0 when none
};

}  // namespace cef_engine
