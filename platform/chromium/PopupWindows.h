#pragma once
// Windows the station's documents open are popups, never tabs. Chromium opens a window asked
// for as a tab (window.open without window features, a link or form aimed at a new window) in
// a window of its own with tabs, an address bar and its menu, from which a person could browse
// anywhere; a window asked for as a popup from one of the station's app windows opens as an
// app window of the same class (no tabs, no address bar). A script in the documents' own world,
// run before the page's scripts, asks for every new window as a popup: window.open gets the
// "popup" feature, and a link or form aimed at a new window opens it through window.open with
// the same target, opener and referrer rules. What the page still opens as a tab is refused
// when the engine has windows (Popups.cpp).

#include <string>

namespace chromium_engine {

class DevToolsPipe;

namespace PopupWindows {
// The script, ahead of the session's documents (and run in the current one).
void Install(DevToolsPipe& pipe, const std::string& sessionId);
}  // namespace PopupWindows

}  // namespace chromium_engine
