#pragma once
// The advanced-controls panel makes these tab windows without knowing their classes: each
// factory lives beside its tab. A factory answers null when it cannot make its tab; the panel
// then skips that tab. The panel creates the window (from the template, or as a child) and
// owns it.
// UI thread only.

#include <memory>

#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"

class CWnd;

namespace advanced_controls {
// Tab 0: a child window, control id 321, no template.
std::unique_ptr<CWnd> MakeNetworkTab(NetworkWnd::Links links);

// Tab 6: which audio-line dialog the connected robot gets.
enum class AudioTabKind {
    kTessalyV1Cart,  // template 290
    kTessalyV2Cart,  // template 292
    kTransport       // template 305
};
std::unique_ptr<CWnd> MakeAudioTab(AudioTabKind kind);

// Tab 5: template 212.
std::unique_ptr<CWnd> MakeStrokeImagesTab(StrokeEntryDlg::Links links);
}  // namespace advanced_controls
