/*
 * Holds one replaceable function that finds the handset tab and calls it afresh for each request.
 */
#include "apps/Wardmere/Panels/HandsetTabLookup.h"

#include <utility>

#include "Anvelle/Logger.h"

namespace {
HandsetDialog* NoAdvancedControlsPanel() {
    static bool logged = false;
    if (!logged) {
        logged = true;
        QX_LOG("%s", "No advanced-controls panel sets the handset tab lookup: no handset tab.");
    }
    return nullptr;
}

HandsetTabLookup& Lookup() {
    static HandsetTabLookup lookup = &NoAdvancedControlsPanel;
    return lookup;
}
}  // namespace

void SetHandsetTabLookup(HandsetTabLookup lookup) {
    // FindHandsetTab calls the stored function untested, and an empty std::function would throw,
    // so an empty one is never stored.
    Lookup() = lookup ? std::move(lookup) : HandsetTabLookup(&NoAdvancedControlsPanel);
}

HandsetDialog* FindHandsetTab() {
    return Lookup()();
}
