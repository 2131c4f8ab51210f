#pragma once
// A user name becomes a file name ("<user>.prefs.xml") and an INI section name, so names that
// could leave the folder or break an INI file are refused before they get there.

#include <string>

// False for a name holding "/", "\", "..", ":", "[", "]", "=" or a control character
// (below 0x20, or 0x7F). Every other name, the empty one included, is accepted.
bool IsSafeUserName(const std::string& userName);

// IsSafeUserName, logging "ERROR: refused user name ..." (with the offending name escaped)
// under the caller's purpose when the name is refused.
bool CheckUserName(const std::string& userName, const char* purpose);
