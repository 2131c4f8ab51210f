#pragma once
// Builds a route table one controller at a time, in the order of the calls. A controller
// names its base path (`kBasePath`) and, when it has named routes, declares them beside its
// handlers in a static `DeclareRoutes(ControllerRoute<C>&)`; its Index and Create routes come
// from the members of those names (RouteTable).

#include <memory>
#include <utility>
#include <vector>

#include "shared/portable/lib/RestAPI/ControllerRoute.h"
#include "shared/portable/lib/RestAPI/RouteTable.h"

class RouteTableBuilder {
public:
    template <typename C, typename... Args>
    RouteTableBuilder& Add(Args&&... args) {
        ControllerRoute<C> controller(C::kBasePath, std::forward<Args>(args)...);
        if constexpr (requires { C::DeclareRoutes(controller); }) C::DeclareRoutes(controller);
        RouteTable one(controller);
        m_routes.insert(m_routes.end(), one.routes.begin(), one.routes.end());
        return *this;
    }

    std::shared_ptr<RouteTable> Build() {
        return std::make_shared<RouteTable>(std::move(m_routes));
    }

private:
    std::vector<Route> m_routes;
};
