#pragma once
// The per-user automatic-logout time (WardmereApp::SetAutoLogoutMinutes). It is set after a
// sign-in on the UI thread and by the user-settings REST route on a REST task; the time and
// the main view's timer belong to the UI thread, so the change is carried out there.

#include <functional>
#include <set>

namespace AutoLogout {

constexpr int kDefaultMinutes = 15;

// minutes when it is one of allowed (compared as unsigned numbers), else 15.
int Effective(unsigned minutes, const std::set<int>& allowed);

// Stores the effective time with store, then restarts the view's timer with restartViewTimer
// (MainView::RestartLogoutTimer; may be empty while there is no view). On the UI thread this
// runs at once; from another thread it is posted to the UI thread and the call returns.
// False when it could not reach the UI thread.
bool Set(unsigned minutes, const std::set<int>& allowed, std::function<void(int)> store,
         std::function<void()> restartViewTimer);

}  // namespace AutoLogout
