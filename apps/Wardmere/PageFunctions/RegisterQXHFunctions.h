#pragma once
// Registers the creator of every page function (the table's 200 names) with the framework's
// factory, and the browser bodies the families have. Called once in every process before the
// engine's process start-up; the factory is only read afterwards. The bodies reach the
// application through services (PageFunctionServices.h).

class StationServices;

void RegisterQXHFunctions(StationServices& services);
