#pragma once
// What a stethoscope reaches outside itself: the main page (calls and events) and the media
// engine. The composition root makes the running program's (the main browser and the
// application's engine); the advanced-controls panel hands it to the stethoscope it makes.
// Robot commands go through Gallwent and video-program messages through Jandrel directly.

#include "apps/Wardmere/Core/SessionOutputs.h"

class Farrowby;

struct StethoscopeContext {
    SessionOutputs page;
    Farrowby* engine = nullptr;
};
