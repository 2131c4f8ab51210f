/*
 * Finds the desktop's displays through the Windows enumeration calls and reports their rectangles
 * and modes. Both lookups start from GetAttachedDisplayNumbers and then query each device again by
 * number, so a display can disappear between the two steps and every re-query is checked.
 */
#include "apps/Wardmere/Core/DisplayUtils.h"

namespace DisplayUtils {

std::vector<int> GetAttachedDisplayNumbers() {
    std::vector<int> numbers;
    DISPLAY_DEVICEA device;
    for (DWORD n = 0; EnumDisplayDevicesA(nullptr, n, &device, 0); ++n) {
        constexpr DWORD kMask =
            DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_MIRRORING_DRIVER;
        // One comparison tests both bits: attached must be set and mirroring clear. With attached
        // 0x1 and mirroring 0x8, flags 0x5 mask to 0x1 and pass, while 0x9 stays 0x9 and fails.
        if ((device.StateFlags & kMask) == DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
            // Stores the system's device number, not a position: if devices 0 and 2 are attached
            // the list is {0, 2}, and index 1 means device 2.
            numbers.push_back(static_cast<int>(n));
        }
        device = DISPLAY_DEVICEA{};
    }
    return numbers;
}

DisplayRect GetDisplayRect(int index) {
    DisplayRect result;
    const std::vector<int> numbers = GetAttachedDisplayNumbers();
    if (index < 0 || static_cast<size_t>(index) >= numbers.size()) return result;
    DISPLAY_DEVICEA device;
    DEVMODEA mode;
    if (!EnumDisplayDevicesA(nullptr, static_cast<DWORD>(numbers[index]), &device, 0))
        return result;
    if (!EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) return result;
    // Positions are desktop coordinates and may be negative left of or above the primary. Right
    // and bottom are exclusive: x 1920 and width 1920 give right 3840.
    result.rect.left = mode.dmPosition.x;
    result.rect.top = mode.dmPosition.y;
    result.rect.right = mode.dmPosition.x + static_cast<LONG>(mode.dmPelsWidth);
    result.rect.bottom = mode.dmPosition.y + static_cast<LONG>(mode.dmPelsHeight);
    result.valid = true;
    return result;
}

bool EnumerateDisplays(DISPLAY_DEVICEA* primary, DEVMODEA* primaryMode,
                       std::vector<DISPLAY_DEVICEA>* others, std::vector<DEVMODEA>* otherModes) {
    bool foundPrimary = false;
    for (const int number : GetAttachedDisplayNumbers()) {
        DISPLAY_DEVICEA device;
        if (!EnumDisplayDevicesA(nullptr, static_cast<DWORD>(number), &device, 0)) continue;
        DEVMODEA mode;
        if (!EnumDisplaySettingsExA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode, 0)) {
            EnumDisplaySettingsExA(device.DeviceName, ENUM_REGISTRY_SETTINGS, &mode, 0);
        }
        if (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) {
            foundPrimary = true;
            if (primary) *primary = device;
            if (primaryMode) *primaryMode = mode;
        } else {
            // Appends without clearing, so earlier contents stay; vectors that start at equal
            // length keep device and mode at the same index.
            if (others) others->push_back(device);
            if (otherModes) otherModes->push_back(mode);
        }
    }
    return foundPrimary;
}

}  // namespace DisplayUtils
