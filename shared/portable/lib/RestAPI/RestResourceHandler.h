#pragma once
// Answers one request of the page on a REST scheme/domain pair: the preflight at once, other
// requests through the route table (or the fallback) on a worker of RouteTaskPool. Engine
// calls arrive on its IO thread; the route's task continues or cancels the callback.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "cef/CefResourceHandler.h"
#include "shared/portable/lib/RestAPI/RequestGate.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"

class RestResourceHandler : public CefResourceHandler {
public:
    using Runner = std::function<bool(std::function<void()>)>;
    using ErrorHook = std::function<void(const std::string&)>;

    // allowedOrigin is "https://" + the web-application host; frameUrl the URL of the frame
    // handed to the factory (empty when none).
    RestResourceHandler(std::string prefix, std::shared_ptr<RouteTable> routeTable,
                        RouteHandlerFn fallback, Runner runner, ErrorHook errorHook,
                        std::string allowedOrigin, std::string frameUrl);

    bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) override;
    void GetResponseHeaders(CefRefPtr<CefResponse> response, int64_t& responseLength,
                            CefString& redirectUrl) override;
    bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                      CefRefPtr<CefCallback> callback) override;
    void Cancel() override;

    static constexpr const char* kAllowMethods = "POST, GET, PUT, DELETE, OPTIONS";
    static constexpr const char* kAllowHeaders =
        "Content-Type, Access-Control-Allow-Headers, Authorization, X-Requested-With";

private:
    // IO thread only, except that a task of the runner path reads `cancelled` and sets
    // responsePromise (it holds a counted reference to the handler meanwhile).
    std::future<Response> responseFuture;
    std::promise<Response> responsePromise;
    std::shared_ptr<RouteTable> routeTable;  // may be null: then only the fallback serves
    std::vector<std::uint8_t> responseBody;
    std::string mimeType;
    std::uint64_t readOffset = 0;
    std::string prefix;
    RouteHandlerFn fallback;
    Runner runner;
    ErrorHook errorHook;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::string allowedOrigin;
    std::string frameUrl;
    int fixedStatus = 200;  // the answer when no route result is pending (preflight, refusal)

    IMPLEMENT_REFCOUNTING(RestResourceHandler);
};
