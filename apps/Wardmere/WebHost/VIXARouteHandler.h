#pragma once
// Owns the page's REST interface: the controllers, the one route table of their "app/..."
// routes, and the (scheme, domain) pairs the REST factories serve. Also runs route URLs that
// arrive from outside the browser (the command pipe).

#include <memory>
#include <set>
#include <string>
#include <utility>

class RouteTable;
struct VIXARouteHandlerIMPL;

class VIXARouteHandler {
public:
    using SchemeDomainPairs = std::set<std::pair<std::string, std::string>>;

    // The route table: the controller table's (the running program's is BuildStationRouteTable).
    explicit VIXARouteHandler(std::shared_ptr<RouteTable> routeTable);
    virtual ~VIXARouteHandler();

    // True when the lower-cased URL contains scheme "://" domain of any pair.
    virtual bool IsRouteUrl(const std::string& url) const;
    // False without a route table (as ExecuteRoute).
    virtual bool GetRouteTable(std::shared_ptr<RouteTable>& table) const;
    // Replaces `pairs` by the handler's pairs.
    virtual bool GetSchemeDomainPairs(SchemeDomainPairs& pairs) const;
    // Brings the main window to the front and runs the GET route of the URL on this thread;
    // false when no GET route matches. Exceptions of the route reach the caller.
    virtual bool ExecuteRoute(const std::string& url);

private:
    std::shared_ptr<VIXARouteHandlerIMPL> m_impl;
};
