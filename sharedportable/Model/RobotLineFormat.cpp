/*
 * Writes numbers for robot lines.
 */
#include "sharedportable/Model/RobotLineFormat.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

namespace RobotLineFormat {

std::string Coordinate(double value) {
    std::int32_t n = 0;
    // NaN fails both range comparisons below, so without this test it would reach the cast, which
    // is undefined for it.
    if (std::isnan(value))
        n = 0;
    else if (value >= 2147483647.0)
        n = std::numeric_limits<std::int32_t>::max();
    else if (value <= -2147483648.0)
        n = std::numeric_limits<std::int32_t>::min();
    else
        n = static_cast<std::int32_t>(value);  // truncates toward zero
    return std::to_string(n);
}

std::string Flag(bool value) {
    return value ? "1" : "0";
}

std::string ZoomValue(double value) {
    std::ostringstream out;
    // Default precision keeps six significant digits: 1234567 becomes 1.23457e+06.
    out << value;
    return out.str();
}

}  // namespace RobotLineFormat
