#pragma once
// Scales coordinates laid out for a legacy screen height to a reference rectangle.

#include "win32/Types.h"

class ScaleFromLegacySize {
public:
    // Each value is multiplied by (reference height / legacyHeight), rounded to the nearest
    // integer. Nothing changes when the reference rectangle has no height or legacyHeight is
    // not positive.
    static void Scale(const RECT& reference, POINT& value, int legacyHeight);
    static void Scale(const RECT& reference, SIZE& value, int legacyHeight);
    static void Scale(const RECT& reference, RECT& value, int legacyHeight);
};
