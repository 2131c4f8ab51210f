#pragma once
// Whether the display server the environment names answers. Chromium with windows on a display
// that is not there ends at once with an output only its log shows; the station checks first
// so that it can say why it does not start.

#include <string>

namespace chromium_engine {

// Empty when the display named by DISPLAY (else WAYLAND_DISPLAY) accepts a connection;
// otherwise what is wrong, naming the variable and its value.
std::string UnreachableDisplay();

}  // namespace chromium_engine
