/*
 * Ties an observer's registration to its lifetime; with a null management object it is never
 * attached or detached.
 */
#include "Mervalt/AdapterEventObserverBase.h"

#include <utility>

#include "Mervalt/Mervalt.h"

AdapterEventObserverBase::AdapterEventObserverBase(std::shared_ptr<Mervalt> mervalt)
    : m_mervalt(std::move(mervalt)) {
    if (m_mervalt) m_mervalt->AttachObserver(this);
}

AdapterEventObserverBase::~AdapterEventObserverBase() {
    if (m_mervalt) m_mervalt->DetachObserver(this);
}
