#pragma once
// The station's table of user-visible texts.

class UIManager;

// Loads every text row into the manager, then sets the six placeholders from the station
// configuration (robot and station names), the support contact and the suite's name. The
// application calls it once at start-up with its own UIManager (WardmereApp::GetUIManager).
bool LoadUITexts(UIManager& uiManager);
