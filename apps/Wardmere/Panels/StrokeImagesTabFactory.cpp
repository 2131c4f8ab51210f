#include "apps/Wardmere/Panels/AdvancedControlTabFactories.h"
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"

namespace advanced_controls {
std::unique_ptr<CWnd> MakeStrokeImagesTab() {
    return std::make_unique<StrokeEntryDlg>();
}
}  // namespace advanced_controls
