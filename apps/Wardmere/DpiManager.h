#pragma once
// The screen's logical resolution and its scale relative to 96 DPI, both observable. One
// instance per process (GetInstance); the constructor reads the screen once, and users call
// RefreshDpi before they read, since the resolution can change while the program runs.

#include "Anvelle/Subject.h"
#include "apps/Wardmere/Property.h"

class DpiManager {
public:
    DpiManager();
    static DpiManager& GetInstance();

    // Reads the screen's DPI and stores it and its scale (each store notifies); true when
    // both were stored. Failures are reported and leave the previous values.
    bool RefreshDpi();
    // The ceiling of scale x value.
    int Scale(int value) const;

    ObservableGetOnlyProperty<unsigned int, DpiManager, MT_SYNCH, Subject> m_dpi{96u};
    ObservableGetOnlyProperty<double, DpiManager, MT_SYNCH, Subject> m_scale{1.0};
};
