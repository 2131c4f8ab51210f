#pragma once
// One controller object and its named routes under a base path ("app/audio", no leading
// slash). The controller is shared by all of its routes and lives as long as any of them.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/portable/lib/RestAPI/RouteTable.h"

template <typename C>
struct ControllerRoute {
    template <typename... Args>
    explicit ControllerRoute(const std::string& basePath, Args&&... args)
        : controller(std::make_shared<C>(std::forward<Args>(args)...)),
          baseSegments(SplitUrlPath(basePath)) {}

    // Appends a route on base path + name (the name may hold several segments).
    template <typename Member>
    void CustomMethod(std::string name, std::string method, Member member) {
        Route route;
        route.segments = baseSegments;
        for (auto& s : SplitUrlPath(name)) route.segments.push_back(std::move(s));
        route.method = std::move(method);
        auto shared = controller;
        route.handler = [shared, member](const Request& r) -> Response {
            return std::invoke(member, *shared, r);
        };
        routes.push_back(std::move(route));
    }

    std::shared_ptr<C> controller;
    std::vector<std::string> baseSegments;
    std::vector<Route> routes;
};
