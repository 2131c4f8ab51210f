#pragma once
// Registers the creator of every page function (the table's 200 names) with the framework's
// factory, and the browser bodies the families have. Called once in every process before the
// engine's process start-up (by the composition root, Shell/StationComposition.h); the factory
// is only read afterwards. The bodies that ask the application get these services bound at
// their registration (BrowserBodies.h); the joystick settings page the page opens gets its
// links.

#include "apps/Wardmere/Panels/CustomJoystickPage.h"

class StationServices;

void RegisterQXHFunctions(StationServices& services, const CustomJoystickPage::Links& joystickPage);
