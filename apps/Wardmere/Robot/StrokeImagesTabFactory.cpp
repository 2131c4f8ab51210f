#include "apps/Wardmere/Robot/AdvancedControlTabFactories.h"

#include "apps/Wardmere/Core/Link.h"
#include "mfc/Wnd.h"

namespace advanced_controls {
std::unique_ptr<CWnd> MakeStrokeImagesTab() {
    NotBuiltYet<void()>("the stroke-images tab")();
    return nullptr;
}
}  // namespace advanced_controls
