#include "apps/Wardmere/PageFunctions/WizardFunctions.h"

#include "apps/Wardmere/PageFunctions/BrowserBodies.h"

void AddWizardBrowserBodies() {}
