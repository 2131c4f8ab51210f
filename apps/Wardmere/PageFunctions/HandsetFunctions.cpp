#include "apps/Wardmere/PageFunctions/HandsetFunctions.h"

#include "apps/Wardmere/Robot/HandsetDialog.h"
#include "apps/Wardmere/Robot/HandsetTabLookup.h"

void ToggleHandsetBody(PageFunction&) {
    if (HandsetDialog* tab = FindHandsetTab()) tab->OnToggleHandset();
}
