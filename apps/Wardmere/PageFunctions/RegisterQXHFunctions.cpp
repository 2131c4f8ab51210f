/*
 * Connects page function names to the code that runs them. The table macro first stores one
 * creator per row in the factory, then each feature family registers its browser bodies under the
 * same names. The services go to every family, the joystick links to the robot family alone.
 */
#include "apps/Wardmere/PageFunctions/RegisterQXHFunctions.h"

#include "Lorrimer/QXHFunctionFactory.h"
#include "Lorrimer/QXH_EventSource.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/PageFunctions/AudioVideoFunctions.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/ConfigurationFunctions.h"
#include "apps/Wardmere/PageFunctions/GeneratedPageFunctions.h"
#include "apps/Wardmere/PageFunctions/MakeQXHFunction.h"
#include "apps/Wardmere/PageFunctions/MediaFunctions.h"
#include "apps/Wardmere/PageFunctions/MultiPartyFunctions.h"
#include "apps/Wardmere/PageFunctions/NetworkFunctions.h"
#include "apps/Wardmere/PageFunctions/RobotFunctions.h"
#include "apps/Wardmere/PageFunctions/ScreenShareFunctions.h"
#include "apps/Wardmere/PageFunctions/SessionFunctions.h"
#include "apps/Wardmere/PageFunctions/SupportFunctions.h"
#include "apps/Wardmere/PageFunctions/WindowFunctions.h"
#include "apps/Wardmere/PageFunctions/WizardFunctions.h"

void RegisterQXHFunctions(StationServices& services,
                          const CustomJoystickPage::Links& joystickPage) {
    // Every row names a class of the same name (Gen rows: GeneratedPageFunctions.h; Own rows:
    // the family headers), so a row without a class does not compile.
#define WM_REGISTER_PAGE_FUNCTION(name, family, mode, arguments, answer, initial, decl) \
    QXHFunctionFactory::map[#name] = &MakeQXHFunction<name>;
    // For a row named QXH_feccZoom the macro stores &MakeQXHFunction<QXH_feccZoom> under the key
    // "QXH_feccZoom". Key and class come from the same token, so they cannot drift apart.
    WM_PAGE_FUNCTION_TABLE(WM_REGISTER_PAGE_FUNCTION)
#undef WM_REGISTER_PAGE_FUNCTION

    AddSessionBrowserBodies(services);
    // A new family needs its own call in this list; without it the table's names still create
    // objects, but their waiting calls get only the row's initial reply.
    AddMultiPartyBrowserBodies(services);
    AddRobotBrowserBodies(services, joystickPage);
    AddAudioVideoBrowserBodies(services);
    AddWizardBrowserBodies(services);
    AddMediaBrowserBodies(services);
    AddScreenShareBrowserBodies(services);
    AddWindowBrowserBodies(services);
    AddConfigurationBrowserBodies(services);
    AddNetworkBrowserBodies(services);
    AddSupportBrowserBodies(services);
    AddHealthcareApplicationBrowserBodies(services);
}
