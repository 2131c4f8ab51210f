// The program defines its globals with the other globals; this benchmark defines its own.
#include "sharedportable/SensorSystemKZ.h"

SensorSystemKZ g_sensorSystem;
