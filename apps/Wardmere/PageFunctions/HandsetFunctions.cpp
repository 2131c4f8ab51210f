/*
 * Passes the page's toggle call to the handset tab, if one is found.
 */
#include "apps/Wardmere/PageFunctions/HandsetFunctions.h"

#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/Panels/HandsetTabLookup.h"

void ToggleHandsetBody(PageFunction&) {
    if (HandsetDialog* tab = FindHandsetTab()) tab->OnToggleHandset();
}
