#pragma once
// The advanced-controls panel's tab ids (the page's numbering) and where code outside the panel
// finds a tab window. The panel sets the lookup while it exists; without a panel every lookup
// finds nothing and says so in the log once.
// Lookups come from the UI thread and from the SIP connection manager's thread (device and
// input-panel messages), which only posts to the window it finds.

#include <functional>

class CWnd;

namespace advanced_controls {
enum TabId : int {
    kNetworkTab = 0,
    kAuxVideoTab = 1,
    kEkoStethoscopeTab = 2,  // page tab, no window
    kPcpStethoscopeTab = 3,  // page tab, no window
    kHandsetTab = 4,
    kStrokeImagesTab = 5,
    kAudioTab = 6,
    kScreenShareTab = 8,  // page tab, no window
    kPhysAugTab = 9,      // page tab, no window
    kAlwaysShownTab = 10  // page tab, no window
};

using TabLookup = std::function<CWnd*(int tabId)>;

// An empty lookup puts back the one that finds no tab.
void SetTabLookup(TabLookup lookup);
CWnd* FindTab(int tabId);

// The tab as its own class, or null when there is no such tab or it is of another class.
template <class Tab>
Tab* FindTabAs(int tabId) {
    return dynamic_cast<Tab*>(FindTab(tabId));
}
}  // namespace advanced_controls
