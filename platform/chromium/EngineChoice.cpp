// Which engine the station runs.

#include "chromium/EngineChoice.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "Anvelle/Logger.h"
#include "chromium/ChromiumEngine.h"
#include "chromium/DisplayServer.h"

namespace chromium_engine {

const char kChromiumBinary[] = "/usr/lib/chromium/chromium";

namespace {
// An unset variable and an empty one read alike, so DISPLAY="" counts as no display.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
}  // namespace

EngineChoice ChooseEngine(bool preferBuiltIn, const std::string& binary) {
    EngineChoice choice;
    const std::string forced = Env("WARDMERE_ENGINE");
    if (forced == "builtin") {
        choice.why = "the built-in engine, chosen by WARDMERE_ENGINE";
        return choice;
    }
    // WARDMERE_ENGINE=chromium overrides the station's setting; a value other than builtin or
    // chromium leaves the setting in charge.
    if (preferBuiltIn && forced != "chromium") {
        choice.why = "the built-in engine, chosen by the station's setting";
        return choice;
    }
    // Even a forced Chromium ends here when its binary cannot be executed.
    if (::access(binary.c_str(), X_OK) != 0) {
        choice.why = "the built-in engine: Chromium is not installed (" + binary + ")";
        return choice;
    }
    choice.chromium = true;
    choice.binary = binary;
    choice.headless = Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty();
    choice.why =
        std::string("Chromium, ") + (choice.headless ? "headless (no display)" : "with windows");
    // Only a run with windows depends on a display. chromium stays true when a problem is found,
    // so a user of the choice must look at both fields.
    if (!choice.headless) choice.problem = UnreachableDisplay();
    return choice;
}

EngineChoice UseChosenEngine(bool preferBuiltIn) {
    const std::string binary = Env("WARDMERE_CHROMIUM");
    const EngineChoice choice =
        ChooseEngine(preferBuiltIn, binary.empty() ? kChromiumBinary : binary);
    // The lambda keeps its own copy of the choice, since the local one is gone once this function
    // returns.
    cef_engine::SetBackendChooser(
        [choice](const CefSettings&) -> std::unique_ptr<cef_engine::Backend> {
            QX_LOG("Browser engine: %s.", choice.why.c_str());
            // No Chromium backend is made when the display has a problem either; the caller can
            // tell the two cases apart by the returned choice.
            if (!choice.chromium || !choice.problem.empty()) return nullptr;
            LaunchOptions options;
            options.binary = choice.binary;
            options.headless = choice.headless;
            std::istringstream flags(Env("WARDMERE_CHROMIUM_FLAGS"));
            // Splits at whitespace and knows no quotes: --a --b="x y" becomes three switches, --a,
            // --b="x and y".
            for (std::string flag; flags >> flag;) options.extraArgs.push_back(flag);
            // Today's paths (every page call a request, every answer over the pipe), for a
            // comparison.
            const bool todays = Env("WARDMERE_CHROMIUM_PAGE_CALLS") == "request";
            options.oneWayBinding = !todays;
            options.waitingSlot = !todays;
            options.loopbackAnswers = !todays;
            return std::make_unique<ChromiumEngine>(options);
        });
    return choice;
}

}  // namespace chromium_engine
