/*
 * Formats with unpadded hours that do not wrap into days: 3725 gives "1:02:05".
 */
#include <cstdio>

#include "Cindral/QxUtil.h"

std::string QxUtil::convertElapsedTimeToString(std::uint32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}
