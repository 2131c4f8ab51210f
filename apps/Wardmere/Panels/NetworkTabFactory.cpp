/*
 * Builds the network tab and passes its ownership to the caller as a plain CWnd.
 */
#include "apps/Wardmere/Panels/AdvancedControlTabFactories.h"

#include <utility>

#include "apps/Wardmere/Panels/NetworkWnd.h"

namespace advanced_controls {
std::unique_ptr<CWnd> MakeNetworkTab(NetworkWnd::Links links) {
    return std::make_unique<NetworkWnd>(std::move(links));
}
}  // namespace advanced_controls
