#include "apps/Wardmere/Panels/AdvancedControlTabs.h"

#include <mutex>
#include <utility>

#include "Anvelle/Logger.h"
#include "mfc/Wnd.h"

namespace advanced_controls {
namespace {
CWnd* NoPanel(int tabId) {
    static std::once_flag logged;
    std::call_once(logged, [tabId] {
        QX_LOG("No advanced-controls panel: tab %d and every other tab are not there.", tabId);
    });
    return nullptr;
}

// Set and cleared on the UI thread when the panel is made and destroyed; read from the SIP
// thread as well, so the swap and the read share a lock.
std::mutex& LookupLock() {
    static std::mutex lock;
    return lock;
}

TabLookup& Lookup() {
    static TabLookup lookup = &NoPanel;
    return lookup;
}
}  // namespace

void SetTabLookup(TabLookup lookup) {
    std::lock_guard<std::mutex> hold(LookupLock());
    Lookup() = lookup ? std::move(lookup) : TabLookup(&NoPanel);
}

CWnd* FindTab(int tabId) {
    TabLookup lookup;
    {
        std::lock_guard<std::mutex> hold(LookupLock());
        lookup = Lookup();
    }
    return lookup(tabId);
}
}  // namespace advanced_controls
