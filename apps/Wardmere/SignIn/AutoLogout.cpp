/*
 * Picks a permitted logout time and applies it on the UI thread, either at once or by posting the
 * same closure there.
 */
#include "apps/Wardmere/SignIn/AutoLogout.h"

#include "apps/Wardmere/Core/UiDispatcher.h"

namespace AutoLogout {

int Effective(unsigned minutes, const std::set<int>& allowed) {
    for (int value : allowed)
        if (static_cast<unsigned>(value) == minutes) return value;
    return kDefaultMinutes;
}

bool Set(unsigned minutes, const std::set<int>& allowed, std::function<void(int)> store,
         std::function<void()> restartViewTimer) {
    // Settled before any posting, so the closure carries a plain number and does not need the
    // caller's set later.
    const int effective = Effective(minutes, allowed);
    auto apply = [effective, store = std::move(store), restart = std::move(restartViewTimer)] {
        if (store) store(effective);
        if (restart) restart();
    };
    if (UiDispatcher::IsUiThread()) {
        apply();
        return true;
    }
    return UiDispatcher::Post(std::move(apply));
}

}  // namespace AutoLogout
