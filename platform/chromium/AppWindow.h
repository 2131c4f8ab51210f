#pragma once
// Every window of the station's Chromium is an app window: no tab strip, no address bar, no
// way to browse elsewhere, grouped under the product's window class. The first one comes from
// Chromium's own start (--app); DevTools can only open ordinary browser windows, so each later
// one is asked of the running Chromium the way a second start of it would: a short-lived
// Chromium of the same profile hands its --app address to the running one and ends.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "xdesktop/WindowIcon.h"

namespace chromium_engine {

// The desktop's window class of every station window (WM_CLASS), which a desktop entry of the
// product names to give the windows its icon.
inline constexpr char kWindowClass[] = "Wardmere";

// The product's icon, a PNG picture (resources/Wardmere.png, compiled in).
std::string ProductIconPng();

// Keeps the product's icon on every window of the class on the display the station runs on,
// whatever icon Chromium or a page gives it, for as long as the result lives.
std::unique_ptr<xdesktop::ClassIcon> KeepProductIcon();

// The arguments of the short-lived start that asks the running Chromium of the profile for one
// more app window showing url.
std::vector<std::string> AppWindowArguments(const std::string& profile, const std::string& url);

// The blank page a new app window opens on, titled as the product (not as Chromium) and
// carrying the window's number after this mark. Chromium titles the window with that address
// until a page gives it a title.
inline constexpr char kAppWindowMark[] = "station-window-";
std::string AppWindowAddress(int number);
// The part of that address Chromium carries into the instance name (WM_CLASS's first string) of
// the window's X window, which tells the window apart from the others of the class.
std::string AppWindowMarker(int number);

// Runs binary with the arguments, its output to logPath, and waits for it (at most the bound);
// true when it ended with exit code 0, having handed its request over.
bool RunHandOver(const std::string& binary, const std::vector<std::string>& args,
                 const std::string& logPath, std::chrono::milliseconds bound);

}  // namespace chromium_engine
