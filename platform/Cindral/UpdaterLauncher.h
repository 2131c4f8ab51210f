#pragma once
// Starts the product's updater service when it is not running.

// True when the updater runs afterwards: it was found running (its window or process), or
// it was started from the programs folder. A failed start is logged with the reason.
bool LaunchUpdaterIfNotRunning();
