#pragma once
// The Windows rules for one command-line text: how it splits into arguments and how a value
// is quoted so that it comes back as one argument, unchanged.

#include <string>
#include <vector>

// Blanks and tabs outside double quotes separate arguments. A double quote after 2n
// backslashes gives n backslashes and opens or closes a quoted run; after 2n+1 backslashes it
// gives n backslashes and a literal double quote. Other backslashes are literal. A quoted
// empty run ("") is an empty argument.
std::vector<std::string> SplitWinCommandLine(const std::string& commandLine);

// value enclosed in double quotes; inner quotes get a backslash and backslash runs before a
// quote (or the closing quote) are doubled.
std::string QuoteWinArgument(const std::string& value);
