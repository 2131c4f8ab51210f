#pragma once
// Where the page functions and the main frame find the handset tab (advanced-controls tab 4).
// The advanced-controls panel sets the lookup when it is made; until a panel sets one the
// lookup finds no tab and says so in the log once.
// UI thread only.

#include <functional>

class HandsetDialog;

using HandsetTabLookup = std::function<HandsetDialog*()>;

// An empty lookup puts back the one that finds no tab.
void SetHandsetTabLookup(HandsetTabLookup lookup);
HandsetDialog* FindHandsetTab();
