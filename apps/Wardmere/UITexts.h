#pragma once
// The station's table of user-visible texts.

class UIManager;
class WardmereApp;

// Loads every text row into the application's UIManager, then sets the six placeholders from
// the station configuration (robot and station names), the support contact and the suite's
// name. Called once at start-up in the browser process.
bool LoadUITexts(WardmereApp& app);
// The same for a given manager.
bool LoadUITexts(UIManager& uiManager);
