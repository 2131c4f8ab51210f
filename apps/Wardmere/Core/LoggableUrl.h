#pragma once
// URLs go into the log only up to their query: queries carry patient data and tokens.

#include <string>

// The URL up to (not including) the first "?" (a "#" fragment goes too, it may hold the same).
std::string LoggableUrl(const std::string& url);
