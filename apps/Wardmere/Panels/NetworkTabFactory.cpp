#include "apps/Wardmere/Panels/AdvancedControlTabFactories.h"

#include "apps/Wardmere/Panels/NetworkWnd.h"

namespace advanced_controls {
std::unique_ptr<CWnd> MakeNetworkTab() {
    return std::make_unique<NetworkWnd>();
}
}  // namespace advanced_controls
