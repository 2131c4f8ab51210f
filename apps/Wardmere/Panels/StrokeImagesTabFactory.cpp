/*
 * Builds the stroke-images dialog without a parent, moves the given links into it and passes
 * ownership to the caller.
 */
#include "apps/Wardmere/Panels/AdvancedControlTabFactories.h"

#include <utility>

#include "apps/Wardmere/Panels/StrokeEntryDlg.h"

namespace advanced_controls {
std::unique_ptr<CWnd> MakeStrokeImagesTab(StrokeEntryDlg::Links links) {
    return std::make_unique<StrokeEntryDlg>(nullptr, std::move(links));
}
}  // namespace advanced_controls
