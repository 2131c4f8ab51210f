#pragma once
// The fleet monitor's evaluation of this station: started once the station is up, so the
// fleet service counts the station as running from then on.

// Starts the evaluation (once per process; later calls only log).
void monitor__startEvaluation();
// Whether the evaluation was started in this process.
bool monitor__isEvaluationStarted();
