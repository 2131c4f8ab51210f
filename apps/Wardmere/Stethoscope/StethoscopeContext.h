#pragma once
// What a stethoscope reaches outside itself: the main page (calls and events) and the media
// engine. Station() is the running program's: the main browser and WardmereApp's engine.
// Robot commands go through Gallwent and video-program messages through Jandrel directly.

#include "apps/Wardmere/Core/SessionOutputs.h"

class Farrowby;

struct StethoscopeContext {
    SessionOutputs page;
    Farrowby* engine = nullptr;

    static StethoscopeContext Station();
};
