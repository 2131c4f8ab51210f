#pragma once
// What the audio/video wizard asks of the program that hosts it. The host makes one object,
// hands it to the wizard as a shared pointer, and the wizard calls it on the UI thread (the
// wizard is a window of that thread) for as long as it lives.

#include <cstdint>
#include <string>

#include "win32/Resources.h"
#include "win32/Types.h"

class Farrowby;

struct WizardWindowSize {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

class IApplication {
public:
    virtual ~IApplication() = default;
    virtual Farrowby* GetFarrowby() = 0;
    virtual void Reserved() = 0;
    virtual WizardWindowSize GetWizardWindowSize() = 0;
    // Starts the media engine with the wizard's window as the video parent, unless it runs.
    virtual bool StartFarrowbyForWindow(HWND videoParent) = 0;
    virtual const std::string* GetSharedText() = 0;
    virtual void RunNetworkTest() = 0;
    // The wizard has ended; the host releases it.
    virtual bool OnWizardComplete() = 0;
    // A WAVE resource of the module; null when there is none.
    virtual HGLOBAL LoadWaveResource(HINSTANCE module, const char* name) = 0;
    virtual void GetMainWindowPosition(int& x, int& y) = 0;
    virtual HINSTANCE GetResourceInstance() = 0;
    // The wizard need not run again at the next sign-in.
    virtual void ClearWizardPending() = 0;
};
