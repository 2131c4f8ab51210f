#pragma once
// The audio/video wizard's browser bodies on what they act on, so they can be run without the
// application: the wizard (may be empty), whether the main browser handler exists, the main
// frame's window and whether a session is connected. WizardFunctions.cpp fills these from the
// application for each call. UI thread.

#include <memory>
#include <optional>

#include "cef/CefValues.h"
#include "win32/Types.h"

class ElsmereCEF;

class StationServices;

namespace wizard_bodies {

struct Targets {
    std::shared_ptr<ElsmereCEF> wizard;
    bool hasMainBrowserHandler = false;
    HWND mainFrame = nullptr;
    bool inSession = false;
};

// The overlay rectangle in the frame's pixels for a rectangle on the page: each coordinate
// scaled by zoom x frame size / page size. Nothing for a page size <= 0, a zoom that is not
// finite, or a result that is not a window coordinate.
std::optional<RECT> OverlayRect(int left, int top, int right, int bottom, int pageWidth,
                                int pageHeight, double zoom, int frameWidth, int frameHeight);

// WM_SHOW_ELSMERE to the main frame (mode 1 wizard, 2 network tests, from the page); nothing
// without a main frame or during a session.
void StartAVWizard(const Targets& targets, int mode);
// The targets as the application's services have them.
Targets AppTargets(StationServices& services);
void ShowAVWizardError(CefRefPtr<CefListValue> items, const Targets& targets);
void ShowAVWizardVideo(CefRefPtr<CefListValue> items, const Targets& targets);
void UpdateAVWVideoPosition(CefRefPtr<CefListValue> items, const Targets& targets);

}  // namespace wizard_bodies
