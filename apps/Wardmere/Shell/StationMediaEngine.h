#pragma once
// The media engine as the running station starts and stops it: the application's engine with
// what a start and a stop reach (the robot controller, the main view's redraw, the local
// video-device list). Connected in Shell/WardmereAppSession.cpp; every link is checked as the
// set is made. UI thread.

#include "apps/Wardmere/Session/MediaEngineStart.h"

media_engine::Parts StationMediaEngineParts();
