#pragma once
// Whether the stethoscope is playing, for the handset tab: 0 unknown (initial), 1 on, 2 off.
// Setting the value notifies the observers on the setting thread, after the lock is released.

#include <cstdint>

#include "Anvelle/Subject.h"
#include "sharedportable/Model/Property.h"

class StethoscopeState : public Subject {
public:
    struct Stethoscope {
        std::int32_t code = 0;
    };
    void SetValue(int code) {
        m_value.SetByOwner(Stethoscope{code});
        Notify();
    }
    int Value() const { return m_value.Get().code; }

private:
    Property<Stethoscope, MT_SYNCH> m_value;
};
