/*
 * Scales points, sizes and rectangles in place by one factor, taken from heights alone, so
 * horizontal values keep their proportion to vertical ones. The position of the reference
 * rectangle is not added to the result.
 */
#include "Cindral/ScaleFromLegacySize.h"

#include <cmath>

namespace {
bool Factor(const RECT& reference, int legacyHeight, double& factor) {
    const LONG height = reference.bottom - reference.top;
    if (height <= 0 || legacyHeight <= 0) return false;
    factor = static_cast<double>(height) / legacyHeight;
    return true;
}
LONG Scaled(LONG v, double factor) {
    // Halves round away from zero: at factor 1.5, 101 becomes 152 and -101 becomes -152.
    return static_cast<LONG>(std::lround(v * factor));
}
}  // namespace

void ScaleFromLegacySize::Scale(const RECT& reference, POINT& value, int legacyHeight) {
    double f;
    if (!Factor(reference, legacyHeight, f)) return;
    value.x = Scaled(value.x, f);
    value.y = Scaled(value.y, f);
}

void ScaleFromLegacySize::Scale(const RECT& reference, SIZE& value, int legacyHeight) {
    double f;
    if (!Factor(reference, legacyHeight, f)) return;
    value.cx = Scaled(value.cx, f);
    value.cy = Scaled(value.cy, f);
}

void ScaleFromLegacySize::Scale(const RECT& reference, RECT& value, int legacyHeight) {
    double f;
    if (!Factor(reference, legacyHeight, f)) return;
    // Edges are rounded separately, so at factor 1.5 edges 1 and 2 become 2 and 3, and the width
    // stays 1.
    value.left = Scaled(value.left, f);
    value.top = Scaled(value.top, f);
    value.right = Scaled(value.right, f);
    value.bottom = Scaled(value.bottom, f);
}
