/*
 * Gives the caller sole ownership of a default-constructed stroke-images dialog as a CWnd.
 */
#include "apps/Wardmere/Robot/AdvancedControlTabFactories.h"
#include "apps/Wardmere/Robot/StrokeEntryDlg.h"

namespace advanced_controls {
std::unique_ptr<CWnd> MakeStrokeImagesTab() {
    return std::make_unique<StrokeEntryDlg>();
}
}  // namespace advanced_controls
