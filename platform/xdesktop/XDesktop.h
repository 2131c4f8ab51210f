#pragma once
// The X server's desktop, read through Xlib when $DISPLAY names a server that answers. The
// running station takes its monitors from here (the simulated desktop of the tests stays as
// it is). Any thread; each call opens and closes its own connection.

#include <optional>
#include <vector>

namespace xdesktop {

struct Monitor {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The server's screens side by side from the left, the default screen first; empty (no
// value) when no X server is reachable.
std::optional<std::vector<Monitor>> Screens();

}  // namespace xdesktop
