#pragma once
// The screen's logical resolution and its scale relative to 96 DPI, both observable.
// One instance, g_dpiManager, is built before main in every process; each refresh reads
// the screen anew and notifies the observers of both values (also when nothing changed).
// Threads: any; each value has its own lock, so a reader may see a new DPI with the old scale
// for a moment.

#include "Anvelle/Subject.h"
#include "sharedportable/Model/Property.h"

class DpiManager {
public:
    DpiManager();  // 96 and 1.0, then one RefreshDpi

    static DpiManager& GetInstance();

    // Reads the screen's DPI; true when both values were updated. A missing screen context
    // or a non-positive DPI changes nothing (reported through QxhVerifyFail).
    bool RefreshDpi();
    // The ceiling of scale × value.
    int Scale(int value) const;

    ObservableGetOnlyProperty<unsigned int, DpiManager, MT_SYNCH, Subject> m_dpi;
    ObservableGetOnlyProperty<double, DpiManager, MT_SYNCH, Subject> m_scale;
};

extern DpiManager g_dpiManager;
