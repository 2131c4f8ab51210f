#pragma once
// The monitors attached to the desktop. No state; may run on any thread or process.

#include <vector>

#include "win32/Display.h"
#include "win32/Types.h"

namespace DisplayUtils {
struct DisplayRect {
    RECT rect{};
    bool valid = false;
};

// Device numbers, from 0 upward, of devices attached to the desktop that are not mirroring
// drivers; the walk stops at the first number the system does not know.
std::vector<int> GetAttachedDisplayNumbers();
// The desktop rectangle of the index-th attached display (position and size of its current
// mode); valid false for an index outside the list or a device that cannot be read.
DisplayRect GetDisplayRect(int index);
// Sorts the attached displays and their current modes (the stored mode when the current one
// cannot be read) into the primary and the others; any output may be null. True when a primary
// display was found. Devices that cannot be read are skipped.
bool EnumerateDisplays(DISPLAY_DEVICEA* primary, DEVMODEA* primaryMode,
                       std::vector<DISPLAY_DEVICEA>* others, std::vector<DEVMODEA>* otherModes);
}  // namespace DisplayUtils
