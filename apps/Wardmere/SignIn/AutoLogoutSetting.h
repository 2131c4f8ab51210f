#pragma once
// The per-user auto-logout time in the main INI: key AutoLogoutTimeInMinutes (unsigned) in the
// section named after the user. Saved when the station closes (WardmereApp::CloseApplication).

#include <string>

// Writes the minutes for a signed-in user. Nothing is written (false) for an empty user name or
// one that CheckUserName refuses (it would break the INI file), or when the write fails.
bool SaveAutoLogoutMinutes(const std::string& userName, unsigned int minutes);
