/*
 * Carries one engine request from arrival to the last body byte. ProcessRequest answers a
 * preflight at once, otherwise collects the body, matches the route, applies the origin gate and
 * hands the route to the runner. The task stores its result in a promise and then continues the
 * callback, after which GetResponseHeaders takes the result out of the future and ReadResponse
 * copies it out in pieces. Preflights and refusals leave the future unset and are answered from
 * fixedStatus with an empty body.
 */
#include "shared/portable/lib/RestAPI/RestResourceHandler.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "Anvelle/Logger.h"
#include "Anvelle/PageLog.h"
#include "os/LoggableUrl.h"
#include "shared/portable/lib/RestAPI/RouteTaskPool.h"

namespace {

// A refused request comes from a document that is not the application's: any page can make
// such requests as often as it likes, so the line is page-caused (Anvelle/PageLog.h).
constexpr Anvelle::PageLineKind kRefusedRequest{"refused REST request", 5};

// The identity provider's redirect lands on GET "app/oauth".
bool IsOauthRedirect(const std::string& url, const std::string& method, const std::string& prefix) {
    if (method != "GET") return false;
    // Splits and then decodes each segment as RouteTable::match does, so both agree on the path:
    // "app/%6Fauth" is recognized too, and a query such as "?code=1" plays no part.
    std::vector<std::string> segments = SplitUrlPath(SplitRouteUrl(url, prefix).path);
    for (auto& segment : segments) segment = PercentDecode(segment);
    return segments == std::vector<std::string>{"app", "oauth"};
}

}  // namespace

RestResourceHandler::RestResourceHandler(std::string prefix_,
                                         std::shared_ptr<RouteTable> routeTable_,
                                         RouteHandlerFn fallback_, Runner runner_,
                                         ErrorHook errorHook_, std::string allowedOrigin_,
                                         std::string frameUrl_)
    : routeTable(std::move(routeTable_)),
      prefix(std::move(prefix_)),
      fallback(std::move(fallback_)),
      runner(std::move(runner_)),
      errorHook(std::move(errorHook_)),
      allowedOrigin(std::move(allowedOrigin_)),
      frameUrl(std::move(frameUrl_)) {}

bool RestResourceHandler::ProcessRequest(CefRefPtr<CefRequest> request,
                                         CefRefPtr<CefCallback> callback) {
    readOffset = 0;
    const std::string url = request->GetURL().ToString();
    const std::string method = request->GetMethod().ToString();

    // Answered before the gate and the route table, so a preflight runs no route; fixedStatus is
    // still 200.
    if (method == "OPTIONS") {
        mimeType = "text/plain";
        callback->Continue();
        return true;
    }

    std::vector<std::uint8_t> body;
    if (CefRefPtr<CefPostData> postData = request->GetPostData()) {
        CefPostData::ElementVector elements;
        postData->GetElements(elements);
        // Post data of several elements leaves the body empty and the request goes on, while a
        // single file element or an empty byte element fails it.
        if (elements.size() == 1 && elements[0]) {
            const auto type = elements[0]->GetType();
            if (type == PDE_TYPE_FILE) return false;
            if (type == PDE_TYPE_BYTES) {
                const size_t count = elements[0]->GetBytesCount();
                if (count == 0) return false;
                body.resize(count);
                // Shrinks the buffer to the number of bytes actually copied, which may be below
                // the announced count.
                body.resize(elements[0]->GetBytes(count, body.data()));
            }
        }
    }

    // A handler without a table serves the fallback only.
    std::optional<RouteMatch> match;
    // Matching has to come before the gate, which needs to know whether a route was found; nothing
    // of the route runs yet.
    if (routeTable) match = routeTable->match(url, method, prefix);

    RequestInitiator initiator;
    initiator.frameUrl = frameUrl;
    initiator.originHeader = request->GetHeaderByName("Origin").ToString();
    initiator.referer = request->GetHeaderByName("Referer").ToString();
    if (initiator.referer.empty()) initiator.referer = request->GetReferrerURL().ToString();
    initiator.topLevelNavigation = request->GetResourceType() == RT_MAIN_FRAME;
    if (!IsRequestAllowed(allowedOrigin, initiator, match.has_value(),
                          IsOauthRedirect(url, method, prefix))) {
        QX_LOG_FROM_PAGE(kRefusedRequest, "Refused REST request " + method.substr(0, 16) + " " +
                                              os::LoggableUrl(url) + " from \"" +
                                              OriginOfUrl(InitiatorUrl(initiator)) + "\"");
        // Returning true makes the refusal a regular 403 answer through GetResponseHeaders;
        // returning false would fail the request without one.
        fixedStatus = 403;
        mimeType = "text/plain";
        callback->Continue();
        return true;
    }

    if (!match && !fallback) return false;
    if (!runner || !errorHook) {
        QX_LOG("REST request %s %s refused: the handler has no runner or error hook",
               method.c_str(), os::LoggableUrl(url).c_str());
        return false;
    }
    // The fallback is copied, not moved, and receives no parameters, not even the query pairs; it
    // has to work from the raw URL.
    RouteHandlerFn handler = match ? std::move(match->handler) : fallback;
    Request routeRequest{match ? std::move(match->params) : RouteParams(), std::move(body), url};

    // The result travels through a promise: dropping this handler never waits for the route.
    auto promise = std::make_shared<std::promise<Response>>();
    // The future must be in place before the runner gets the task, since the task may finish on
    // another thread before ProcessRequest returns.
    responseFuture = promise->get_future();
    // The query and fragment carry tokens and patient data: the hook sees the URL without them.
    auto task = [handler, callback, routeRequest, promise, hook = errorHook,
                 where = os::LoggableUrl(url)]() {
        try {
            // The promise is fulfilled before callback->Continue(), so the get() in
            // GetResponseHeaders finds a result and does not block the IO thread.
            promise->set_value(handler(routeRequest));
        } catch (const std::exception& e) {
            hook("REST Exception: " + where + "," + e.what());
            promise->set_exception(std::current_exception());
            // A throwing route ends in Cancel alone; the return keeps the callback from also being
            // continued.
            callback->Cancel();
            return;
        } catch (...) {
            hook("REST Exception: " + where);
            promise->set_exception(std::current_exception());
            callback->Cancel();
            return;
        }
        callback->Continue();
    };
    // When the runner declines the task, its false becomes the result of ProcessRequest and the
    // request fails.
    return runner(std::move(task));
}

void RestResourceHandler::GetResponseHeaders(CefRefPtr<CefResponse> response,
                                             int64_t& responseLength, CefString& redirectUrl) {
    int status = fixedStatus;
    // Only a request handed to the runner has a valid future. get() rethrows what the route threw,
    // which the catch turns into a 500.
    if (responseFuture.valid()) {
        try {
            Response result = responseFuture.get();
            responseBody = std::move(result.body);
            mimeType = std::move(result.contentType);
            status = result.status;
        } catch (...) {
            // The route failed and its request was cancelled; answer plainly if asked anyway.
            responseBody.clear();
            mimeType = "text/plain";
            status = 500;
        }
    }
    if (!mimeType.empty()) response->SetMimeType(mimeType);
    response->SetStatus(status);
    CefResponse::HeaderMap headers;
    // SetHeaderMap replaces all headers, so the existing ones are read first and the additions
    // merged into them.
    response->GetHeaderMap(headers);
    headers.emplace("Access-Control-Allow-Methods", kAllowMethods);
    headers.emplace("Access-Control-Allow-Origin", allowedOrigin);
    headers.emplace("Access-Control-Allow-Headers", kAllowHeaders);
    headers.emplace("Cache-Control", "no-cache");
    response->SetHeaderMap(headers);
    responseLength = static_cast<int64_t>(responseBody.size());
}

bool RestResourceHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                       CefRefPtr<CefCallback>) {
    bytesRead = 0;
    // False with zero bytes read marks the end of the body. A 10-byte body read 4 bytes at a time
    // yields 4, 4 and 2, then false; an empty body ends at the first call.
    if (readOffset >= responseBody.size() || bytesToRead <= 0) return false;
    const auto count = std::min<std::uint64_t>(responseBody.size() - readOffset,
                                               static_cast<std::uint64_t>(bytesToRead));
    std::memcpy(dataOut, responseBody.data() + readOffset, count);
    readOffset += count;
    // The count never exceeds bytesToRead, so it fits an int.
    bytesRead = static_cast<int>(count);
    return true;
}

void RestResourceHandler::Cancel() {
    // A route that was handed to the runner runs to its end (its effects were asked for); its
    // answer goes to a callback the engine no longer reads.
}

RestResourceHandler::Runner RestResourceHandler::SharedPoolRunner() {
    // The pool is looked up when a task is submitted, not when the runner is created.
    return
        [](std::function<void()> task) { return RouteTaskPool::Shared().Submit(std::move(task)); };
}

void RestResourceHandler::LogError(const std::string& text) {
    QX_LOG("%s", text.c_str());
}
