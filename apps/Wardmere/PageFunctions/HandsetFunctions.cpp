#include "apps/Wardmere/PageFunctions/HandsetFunctions.h"

#include "apps/Wardmere/Shell/HandsetDialog.h"
#include "apps/Wardmere/Shell/HandsetTabLookup.h"

void ToggleHandsetBody(PageFunction&) {
    if (HandsetDialog* tab = FindHandsetTab()) tab->OnToggleHandset();
}
