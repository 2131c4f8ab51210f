/*
 * Invokes NotBuiltYet with the network tab's name; the only value it can return is null.
 */
#include "apps/Wardmere/Robot/AdvancedControlTabFactories.h"

#include "apps/Wardmere/Core/Link.h"
#include "mfc/Wnd.h"

namespace advanced_controls {
std::unique_ptr<CWnd> MakeNetworkTab() {
    NotBuiltYet<void()>("the advanced-controls network tab")();
    return nullptr;
}
}  // namespace advanced_controls
