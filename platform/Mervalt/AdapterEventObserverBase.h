#pragma once
// An observer of the network adapters: constructing one attaches it to the network-management
// object, destroying it detaches it. The object is kept alive while an observer is attached.

#include <memory>

class Mervalt;

class AdapterEventObserverBase {
public:
    explicit AdapterEventObserverBase(std::shared_ptr<Mervalt> mervalt);
    virtual ~AdapterEventObserverBase();
    AdapterEventObserverBase(const AdapterEventObserverBase&) = delete;
    AdapterEventObserverBase& operator=(const AdapterEventObserverBase&) = delete;

private:
    std::shared_ptr<Mervalt> m_mervalt;
};
