#pragma once
// Typed single-value holders. A holder keeps one value and a lock chosen by a policy:
// MT_SYNCH (a recursive mutex of its own, taken by every read and write) or NULL_SYNCH (no
// locking; the owner keeps the holder on one thread). GetOnlyProperty can be written only
// by its Owner; the observable variants notify their Subject's observers after the owner
// stores a value (always, also when it did not change), on the caller's thread and after
// the lock is released, so observers may read the holder again.

#include <mutex>

// A lock that does nothing, for holders whose owner needs none.
class NullMutex {
public:
    virtual ~NullMutex() = default;
    void lock() {}
    void unlock() {}
};

struct MT_SYNCH {
    using Lock = std::recursive_mutex;
};

struct NULL_SYNCH {
    using Lock = NullMutex;
};

template <class T, class SYNCH>
class Property {
public:
    Property() : m_value() {}
    Property(const T& initial) : m_value(initial) {}  // NOLINT: holders are built from values
    virtual ~Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    virtual T Get() const {
        std::lock_guard<typename SYNCH::Lock> lock(m_lock);
        return m_value;
    }
    virtual void Set(const T& value) {
        std::lock_guard<typename SYNCH::Lock> lock(m_lock);
        m_value = value;
    }
    virtual void SetByOwner(const T& value) {
        std::lock_guard<typename SYNCH::Lock> lock(m_lock);
        m_value = value;
    }

private:
    T m_value;
    mutable typename SYNCH::Lock m_lock;
};

template <class T, class Owner, class SYNCH>
class GetOnlyProperty : public Property<T, SYNCH> {
public:
    using Property<T, SYNCH>::Property;
    using Property<T, SYNCH>::Get;

protected:
    // Only Owner writes; to everyone else the holder offers Get alone.
    void Set(const T& value) override { Property<T, SYNCH>::Set(value); }
    void SetByOwner(const T& value) override { Property<T, SYNCH>::SetByOwner(value); }
    friend Owner;
};

template <class T, class SYNCH, class SubjectBase>
class ObservableProperty : public Property<T, SYNCH>, public SubjectBase {
public:
    using Property<T, SYNCH>::Property;

    // Store, release the lock, then notify. Property::Set stores without notifying.
    void SetByOwner(const T& value) override {
        Property<T, SYNCH>::SetByOwner(value);
        SubjectBase::Notify();
    }
};

template <class T, class Owner, class SYNCH, class SubjectBase>
class ObservableGetOnlyProperty : public GetOnlyProperty<T, Owner, SYNCH>, public SubjectBase {
public:
    using GetOnlyProperty<T, Owner, SYNCH>::GetOnlyProperty;

protected:
    void SetByOwner(const T& value) override {
        GetOnlyProperty<T, Owner, SYNCH>::SetByOwner(value);
        SubjectBase::Notify();
    }
    friend Owner;
};
