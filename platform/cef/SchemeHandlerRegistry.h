#pragma once
// The scheme-handler factories the station registered (CefRegisterSchemeHandlerFactory), by
// lower-case scheme and domain; an empty domain serves every host of its scheme. Any thread.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cef/CefResourceHandler.h"

namespace cef_engine {

class SchemeHandlerRegistry {
public:
    using Key = std::pair<std::string, std::string>;  // scheme, domain (lower case)
    using Map = std::map<Key, CefRefPtr<CefSchemeHandlerFactory>>;

    // A null factory removes the registration. False when the scheme is empty.
    bool Register(const std::string& scheme, const std::string& domain,
                  CefRefPtr<CefSchemeHandlerFactory> factory);
    // The factory for the host, else the scheme's factory for every host, else null. Scheme and
    // host are taken as given (SplitUrl lowers them).
    CefRefPtr<CefSchemeHandlerFactory> Find(const std::string& scheme, const std::string& host);
    // Whether the host itself (not the scheme's catch-all) is registered; host in any case.
    bool HasHost(const std::string& scheme, const std::string& host);
    std::vector<Key> Keys();
    // Empties the registry and hands the factories over, so the caller releases them outside
    // the registry's lock (a factory's destructor may call back into the engine).
    Map TakeAll();

private:
    std::mutex m_mutex;
    Map m_factories;
};

}  // namespace cef_engine
