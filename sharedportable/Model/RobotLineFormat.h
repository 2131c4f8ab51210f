#pragma once
// How numbers are written in robot text lines.

#include <string>

namespace RobotLineFormat {
// A coordinate or size: truncated toward zero to a 32-bit signed integer, in decimal.
// Values beyond that range are clamped to it and NaN is written as 0, so that no input
// can make the conversion undefined.
std::string Coordinate(double value);
// "1" or "0".
std::string Flag(bool value);
// As a standard output stream writes a double with default settings (1.5, 2.5e+06).
std::string ZoomValue(double value);
}  // namespace RobotLineFormat
