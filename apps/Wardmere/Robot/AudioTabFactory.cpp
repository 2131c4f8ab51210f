/*
 * Invokes NotBuiltYet with the audio-line tab's name, ignoring the requested kind; the only return
 * value is null.
 */
#include "apps/Wardmere/Robot/AdvancedControlTabFactories.h"

#include "apps/Wardmere/Core/Link.h"
#include "mfc/Wnd.h"

namespace advanced_controls {
std::unique_ptr<CWnd> MakeAudioTab(AudioTabKind) {
    NotBuiltYet<void()>("the advanced-controls audio-line tab")();
    return nullptr;
}
}  // namespace advanced_controls
