#pragma once
// The station's table of user-visible texts.

class UIManager;

// Loads every text row into the manager, then sets the six placeholders from the station
// configuration (robot and station names), the support contact and the suite's name. The
// application's own manager is loaded by LoadUITexts(WardmereApp&) (WardmereApp.h), once at
// start-up in the browser process.
bool LoadUITexts(UIManager& uiManager);
