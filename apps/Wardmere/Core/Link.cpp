/*
 * Keeps a register of where each link lies inside its set and uses it to list the empty ones, and
 * logs each distinct fault text once per process. Links register themselves during construction,
 * which gives the list its declaration order.
 */
#include "apps/Wardmere/Core/Link.h"

#include <mutex>
#include <set>
#include <utility>

#include "Anvelle/Logger.h"

namespace link_detail {
namespace {
// Whether this text was logged already; shared by every link of the process.
bool FirstTime(std::string key) {
    static std::mutex lock;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> guard(lock);
    return seen.insert(std::move(key)).second;
}
}  // namespace

void ReportEmptyCall(const char* setName, const char* linkName) {
    // The key is built from names, so two sets with the same name share one report per link.
    if (FirstTime(std::string(setName) + "." + linkName)) {
        QX_LOG("ERROR: link %s.%s is not connected; the call does nothing.", setName, linkName);
    }
}

void ReportNotBuilt(const char* what) {
    // The prefix keeps these keys apart from the "set.link" keys in the same store.
    if (FirstTime(std::string("not built: ") + what)) {
        QX_LOG("WARNING: %s is not available in this build.", what);
    }
}
}  // namespace link_detail

LinkBase::LinkBase(LinkSet* set, const char* name) : m_name(name), m_setName(set->SetName()) {
    set->Register(this);
}

void LinkSet::Register(const LinkBase* link) {
    // An offset stays valid in a copied set where an address would not: a link at 1040 in a set at
    // 1000 gives 40, which in a copy at 5000 finds 5040.
    m_offsets.push_back(reinterpret_cast<const char*>(link) - reinterpret_cast<const char*>(this));
}

std::vector<std::string> LinkSet::Unconnected() const {
    std::vector<std::string> names;
    for (std::ptrdiff_t offset : m_offsets) {
        const auto* link =
            reinterpret_cast<const LinkBase*>(reinterpret_cast<const char*>(this) + offset);
        if (!link->Connected()) {
            names.emplace_back(link->Name());
        }
    }
    return names;
}

bool LinkSet::ReportUnconnected() const {
    std::vector<std::string> names = Unconnected();
    if (names.empty()) {
        return true;
    }
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    QX_LOG("ERROR: %s has %zu unconnected link(s): %s.", m_name, names.size(), list.c_str());
    return false;
}
