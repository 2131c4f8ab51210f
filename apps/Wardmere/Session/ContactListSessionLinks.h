#pragma once
// The session commands' links to the application shell: the contact-list window's look-ups
// (run on the UI thread by the environment), the last outbound connection (a locked copy) and
// ending a running session, which runs the connect action with the application's action links
// on the UI thread since it may create windows. The composition root makes the program's
// environment with them.

#include "apps/Wardmere/Commands/StationSessionEnvironment.h"
#include "apps/Wardmere/Session/AppActions.h"

StationSessionEnvironment::Links MakeStationSessionLinks(AppActionLinks actions);
