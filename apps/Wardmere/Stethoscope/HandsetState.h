#pragma once
// Whether the robot's handset is on: 0 before any handset tab exists, 1 the handset is on
// (main speakers off), 2 it is off. Setting the value notifies the observers (the
// stethoscopes) on the setting thread, after the lock is released.

#include <cstdint>

#include "Anvelle/Subject.h"
#include "sharedportable/Model/Property.h"

class HandsetState : public Subject {
public:
    struct Handset {
        std::int32_t value = 0;
    };
    static constexpr int kUnknown = 0;
    static constexpr int kOn = 1;
    static constexpr int kOff = 2;

    void Set(int value) {
        m_value.SetByOwner(Handset{value});
        Notify();
    }
    int Value() const { return m_value.Get().value; }

private:
    Property<Handset, MT_SYNCH> m_value;
};
