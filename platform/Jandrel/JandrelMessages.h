#pragma once
// The video program's blue boxes and copy-data buffers live with the rest of it (Jandrel.h).

#include "Jandrel/Jandrel.h"
