// The robot's wireless signal, posted by the signal sensor's callback, on the network tab's
// meter.

#include <algorithm>

#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/Shell/MainFrame.h"

LRESULT MainFrame::OnSignalStrength(WPARAM, LPARAM lParam) {
    // Percent; the sensor may report outside 0 to 100.
    const double fraction = std::clamp(static_cast<int>(lParam) / 100.0, 0.0, 1.0);
    if (NetworkWnd* tab = advanced_controls::FindTabAs<NetworkWnd>(advanced_controls::kNetworkTab))
        tab->SetWifiMeter(fraction);
    return 0;
}
