// The program defines its globals with the other globals; the robot tests define theirs here.
#include "sharedportable/SensorSystemKZ.h"

SensorSystemKZ g_sensorSystem;
