/*
 * Turns an audio tab kind into a new dialog object owned by the caller, without creating its
 * native window; a value outside the listed kinds gives null, which AddAudioWindow takes as no
 * tab.
 */
#include "apps/Wardmere/Panels/AdvancedControlTabFactories.h"

#include "apps/Wardmere/Panels/AudioCartDialogs.h"
#include "apps/Wardmere/Panels/AudioTranspDlg.h"
#include "mfc/Wnd.h"

namespace advanced_controls {
std::unique_ptr<CWnd> MakeAudioTab(AudioTabKind kind) {
    switch (kind) {
        case AudioTabKind::kTessalyV1Cart:
            return std::make_unique<AudioDlg>();
        case AudioTabKind::kTessalyV2Cart:
            return std::make_unique<AudioDlgTslyV2>();
        case AudioTabKind::kTransport:
            return std::make_unique<AudioTranspDlg>();
    }
    return nullptr;
}
}  // namespace advanced_controls
