#pragma once
// Hooks the program gives to the renderer's application object, and the two renderer flags
// that the renderer's crash callback reads. The flags are single bytes, false at start, set at
// most once and never cleared; written on the renderer's main thread, read by the crash
// callback on whatever thread crashed (no lock).

#include "cef/CefValues.h"

extern volatile bool g_isMainBrowserRenderer;  // this renderer hosts the main browser
extern volatile bool g_crashNoticeRequested;   // the browser process announced a crash

// Browser-created hook: the extra information of the main browser carries the key
// "isMainBrowser" (its value does not matter).
void MarkMainBrowserRenderer(CefRefPtr<CefDictionaryValue> extraInfo);
// Crash-notice hook: true sets the flag; false does nothing.
void SetCrashNoticeRequested(bool requested);
