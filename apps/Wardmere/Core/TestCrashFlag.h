#pragma once
// Set just before a crash the station causes on purpose (the robot debug page's crash tests):
// the crash report then marks the crash as simulated. Defined beside the application object.

extern bool g_testCrashRequested;
