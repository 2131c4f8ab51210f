#pragma once
// Binds HTTP methods and URL paths to controller operations and finds the one route that
// answers a request URL. Built once, then read-only and shared without a lock.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/portable/lib/RestAPI/Request.h"
#include "shared/portable/lib/RestAPI/Response.h"

using RouteHandlerFn = std::function<Response(const Request&)>;
using RouteParams = std::unordered_map<std::string, std::string>;

struct Route {
    RouteHandlerFn handler;
    std::vector<std::string> segments;  // ":name" segments match any one URL segment
    std::string method;                 // compared byte for byte
};

struct RouteMatch {
    RouteParams params;
    RouteHandlerFn handler;
};

// The pieces between "/" characters: a leading "/" gives a leading empty piece, "//" an empty
// piece, a trailing "/" no piece; the empty text gives one empty piece.
std::vector<std::string> SplitUrlPath(const std::string& path);

// "%XY" becomes one byte read the way scanf reads "%x" from the (up to) two characters after
// the "%": a zero byte when no digit reads. Everything else, "+" included, is copied.
std::string PercentDecode(const std::string& text);

template <typename C>
struct ControllerRoute;

namespace restapi_detail {
template <typename C>
concept HasIndex = requires {
    &C::Index;
};
template <typename C>
concept HasCreate = requires {
    &C::Create;
};
}  // namespace restapi_detail

class RouteTable {
public:
    // Each controller in argument order gives its Index route (GET on the base path), its
    // Create route (POST on the base path), then its named routes in their order.
    template <typename... C>
    explicit RouteTable(ControllerRoute<C>&... controllers) {
        (AddController(controllers), ...);
    }
    explicit RouteTable(std::vector<Route> table) : routes(std::move(table)) {}

    // prefix is scheme "://" domain; the URL must be prefix "/" path ["?" query] exactly.
    std::optional<RouteMatch> match(const std::string& url, const std::string& method,
                                    const std::string& prefix) const;

    // Parameters of a route whose segments fit the URL's segments, and whether they fit.
    std::pair<RouteParams, bool> matchPath(const std::vector<std::string>& routeSegments,
                                           const std::vector<std::string>& urlSegments) const;

    std::vector<Route> routes;

private:
    template <typename C>
    void AddController(ControllerRoute<C>& controller);
    template <typename C>
    void registerIndex(ControllerRoute<C>& controller);
    template <typename C>
    void registerCreate(ControllerRoute<C>& controller);
};

// Splits a URL against a prefix the way the route pattern does: the path text after
// prefix "/" and the query text after "?". Both empty when the URL does not fit.
struct UrlParts {
    std::string path;
    std::string query;
};
UrlParts SplitRouteUrl(const std::string& url, const std::string& prefix);

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

template <typename C>
void RouteTable::AddController(ControllerRoute<C>& controller) {
    if constexpr (restapi_detail::HasIndex<C>) registerIndex(controller);
    if constexpr (restapi_detail::HasCreate<C>) registerCreate(controller);
    routes.insert(routes.end(), controller.routes.begin(), controller.routes.end());
}

template <typename C>
void RouteTable::registerIndex(ControllerRoute<C>& controller) {
    auto shared = controller.controller;
    routes.push_back(Route{[shared](const Request& r) { return shared->Index(r); },
                           controller.baseSegments, "GET"});
}

template <typename C>
void RouteTable::registerCreate(ControllerRoute<C>& controller) {
    auto shared = controller.controller;
    routes.push_back(Route{[shared](const Request& r) { return shared->Create(r); },
                           controller.baseSegments, "POST"});
}
