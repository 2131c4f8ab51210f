#pragma once
// The application's services as the page functions' bodies and hooks reach them: the ones
// RegisterQXHFunctions was handed. Bodies run only after the registration, which every
// process does once before its engine starts.

class StationServices;

// Aborts (logged) when called before RegisterQXHFunctions.
StationServices& Services();
// RegisterQXHFunctions only.
void SetPageFunctionServices(StationServices& services);
