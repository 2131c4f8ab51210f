// The station's global objects, built before main after nothing they use (their constructors
// read no global of another file): the sensor system the robot's messages update, then the
// application object. The foundation's globals are in Globals.cpp.

#include "apps/Wardmere/WardmereApp.h"
#include "sharedportable/SensorSystemKZ.h"

SensorSystemKZ g_sensorSystem;  // declared in sharedportable/SensorSystemKZ.h
WardmereApp theApp;
