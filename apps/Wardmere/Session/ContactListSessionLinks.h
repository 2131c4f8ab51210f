#pragma once
// The session commands' links to the application shell: the contact-list window's look-ups
// (run on the UI thread by the environment), the last outbound connection (a locked copy) and
// ending a running session, which runs WardmereApp::OnConnectToEndpoint on the UI thread since
// it may create windows. The application sets them at start-up:
//   StationSessionEnvironment::SetLinks(MakeStationSessionLinks());

#include "apps/Wardmere/Commands/StationSessionEnvironment.h"

StationSessionEnvironment::Links MakeStationSessionLinks();
