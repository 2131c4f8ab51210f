#pragma once
// Answers one request of the page on a REST scheme/domain pair: the preflight at once, other
// requests through the route table (or the fallback) as a task handed to the runner (in the
// program, a worker of RouteTaskPool). Engine calls arrive on its IO thread; the route's task
// continues or cancels the callback.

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
    // Runs a route's task on another thread; false when it cannot take it (the request fails).
    using Runner = std::function<bool(std::function<void()>)>;
    // Told about a route that threw: "REST Exception: <URL without its query>[,<what>]".
    using ErrorHook = std::function<void(const std::string&)>;

    // The runner and the hook of the program: RouteTaskPool::Shared(), and the process log.
    static Runner SharedPoolRunner();
    static void LogError(const std::string& text);

    // Every route runs through runner and reports its exceptions to errorHook: both must be set
    // (a handler without them refuses every request but the preflight). allowedOrigin is
    // "https://" + the web-application host; frameUrl the URL of the frame handed to the
    // factory (empty when none).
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
    // IO thread only. The route's task holds the promise of responseFuture, not the handler:
    // the engine may drop the handler while its route still runs.
    std::future<Response> responseFuture;
    std::shared_ptr<RouteTable> routeTable;  // may be null: then only the fallback serves
    std::vector<std::uint8_t> responseBody;
    std::string mimeType;
    std::uint64_t readOffset = 0;
    std::string prefix;
    RouteHandlerFn fallback;
    Runner runner;
    ErrorHook errorHook;
    std::string allowedOrigin;
    std::string frameUrl;
    int fixedStatus = 200;  // the answer when no route result is pending (preflight, refusal)

    IMPLEMENT_REFCOUNTING(RestResourceHandler);
};
