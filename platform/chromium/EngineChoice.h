#pragma once
// Which engine the station runs: Chromium when it is installed (with windows when a display
// exists, headless otherwise), the built-in engine when chosen by the station's setting or by
// the environment (WARDMERE_ENGINE=builtin, as the unit tests run), or when Chromium is absent.

#include <memory>
#include <string>

#include "cef/EngineBackend.h"

namespace chromium_engine {

struct EngineChoice {
    bool chromium = false;
    bool headless = true;
    std::string binary;
    std::string why;      // for the log
    std::string problem;  // why the chosen engine cannot run here (empty when it can)
};

// The real binary the package installs (not the launcher script, which adds its own flags).
extern const char kChromiumBinary[];

// preferBuiltIn: the station's setting. Reads WARDMERE_ENGINE, DISPLAY and WAYLAND_DISPLAY.
EngineChoice ChooseEngine(bool preferBuiltIn, const std::string& binary = kChromiumBinary);

// Lets CefInitialize start the chosen engine (see cef_engine::SetBackendChooser); the choice
// it made. $WARDMERE_CHROMIUM names another Chromium binary; $WARDMERE_CHROMIUM_FLAGS adds
// switches to its command line (space-separated); WARDMERE_CHROMIUM_PAGE_CALLS=request makes
// every page call a synchronous request, one-way ones too, leaves the documents without an
// answer slot and sends every answer over the DevTools pipe.
EngineChoice UseChosenEngine(bool preferBuiltIn);

}  // namespace chromium_engine
