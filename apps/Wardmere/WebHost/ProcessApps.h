#pragma once
// The application object that the engine gets in each process type:
//   browser  - VixaSimpleAppBrowser
//   renderer - the framework's SimpleAppRenderer with the program's hooks
//   zygote   - none
//   other    - a plain SimpleApp

#include "cef/CefApp.h"

class StationServices;

CefRefPtr<CefApp> CreateProcessApp(int processType, StationServices& services);
