#pragma once
// A one-to-one relation between values of two types: every A is paired with at most one B and
// every B with at most one A, and each side finds its partner. Inserting a pair may replace the
// pairs that held either value. No lock: the owner's thread only.

#include <map>

#include "shared/portable/lib/Anvelle/QxhVerify.h"

enum MapInsertResult : unsigned {
    MAP_INSERT_RESULT_ADDED_NEW_PAIR = 0,  // neither value was present
    MAP_INSERT_RESULT_REPLACED_A = 1,      // b was paired with another A, which was dropped
    MAP_INSERT_RESULT_REPLACED_B = 2,      // a was paired with another B, which was dropped
    MAP_INSERT_RESULT_REPLACED_BOTH = 3,   // both were present (also: the very same pair)
    MAP_INSERT_RESULT_NOT_INSERTED = 4,    // a value was present and replacing was not allowed
};

template <class A, class B>
class UniqueTwoWayMap {
public:
    unsigned Insert(const A& a, const B& b, bool replace) {
        const auto iterAB = m_mapAB.find(a);
        const auto iterBA = m_mapBA.find(b);
        const bool hasA = iterAB != m_mapAB.end();
        const bool hasB = iterBA != m_mapBA.end();
        if (!hasA && !hasB) {
            m_mapAB.emplace(a, b);
            m_mapBA.emplace(b, a);
            return MAP_INSERT_RESULT_ADDED_NEW_PAIR;
        }
        if (!replace) return MAP_INSERT_RESULT_NOT_INSERTED;
        if (!hasA) {  // b was paired with a'
            const auto oldIterAB = m_mapAB.find(iterBA->second);
            if (QXH_VERIFY(oldIterAB != m_mapAB.end())) {
                m_mapAB.erase(oldIterAB);
                m_mapAB.emplace(a, b);
            }
            iterBA->second = a;
            return MAP_INSERT_RESULT_REPLACED_A;
        }
        if (!hasB) {  // a was paired with b'
            const auto oldIterBA = m_mapBA.find(iterAB->second);
            if (QXH_VERIFY(oldIterBA != m_mapBA.end())) {
                m_mapBA.erase(oldIterBA);
                m_mapBA.emplace(b, a);
            }
            iterAB->second = b;
            return MAP_INSERT_RESULT_REPLACED_B;
        }
        if (!(iterAB->second == b)) {  // two different pairs: both go
            const B oldB = iterAB->second;
            const A oldA = iterBA->second;
            m_mapAB.erase(iterAB);
            m_mapBA.erase(oldB);
            m_mapBA.erase(iterBA);
            m_mapAB.erase(oldA);
            m_mapAB.emplace(a, b);
            m_mapBA.emplace(b, a);
        }
        return MAP_INSERT_RESULT_REPLACED_BOTH;
    }

    // Removes the pair found by a, or, when a is absent, the pair found by b; false when
    // neither is present.
    bool Erase(const A& a, const B& b) {
        if (const auto iterAB = m_mapAB.find(a); iterAB != m_mapAB.end()) {
            m_mapBA.erase(iterAB->second);
            m_mapAB.erase(iterAB);
            return true;
        }
        if (const auto iterBA = m_mapBA.find(b); iterBA != m_mapBA.end()) {
            m_mapAB.erase(iterBA->second);
            m_mapBA.erase(iterBA);
            return true;
        }
        return false;
    }

    void Clear() {
        m_mapAB.clear();
        m_mapBA.clear();
    }

    const std::map<A, B>& GetMapAB() const { return m_mapAB; }
    const std::map<B, A>& GetMapBA() const { return m_mapBA; }

private:
    std::map<A, B> m_mapAB;
    std::map<B, A> m_mapBA;
};
