// The station's global objects, built before main after nothing they use (their constructors
// read no global of another file): the sensor system the robot's messages update, then the
// application object, the pending connection request and the DPI manager. The foundation's globals are in Globals.cpp.

#include "apps/Wardmere/Contacts/ContactListUtils.h"
#include "apps/Wardmere/Core/DpiManager.h"
#include "apps/Wardmere/Shell/WardmereApp.h"
#include "sharedportable/SensorSystemKZ.h"

SensorSystemKZ g_sensorSystem;  // declared in sharedportable/SensorSystemKZ.h
WardmereApp theApp;
PendingConnectionRequest g_pendingConnection;  // declared in ContactListUtils.h
DpiManager g_dpiManager;                       // declared in DpiManager.h
