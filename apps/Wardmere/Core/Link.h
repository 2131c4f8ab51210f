#pragma once
// A link from a station object to what its owner connects it to: a named std::function kept in
// a LinkSet (the object's struct of links).
//
// The program connects every link where it makes the object (its link-up); an empty link is a
// fault of that link-up, never an option a caller may skip. So callers call a link without
// testing it; an empty one logs "ERROR: link <set>.<name> is not connected" once per set and
// answers the default value of its result. LinkSet::Unconnected names the empty links, which the
// link-up checks once (ReportUnconnected) and a test of the program's own link-up asserts is
// empty. A target that is not built yet is connected to NotBuiltYet(...), a named no-op that
// says so once in the log.
//
// A link is copied with its set (the set remembers where its links lie, not their addresses).
// Thread rules are those of the object that holds the set.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace link_detail {
// Logs once per (set, name) for the lifetime of the process.
void ReportEmptyCall(const char* setName, const char* linkName);
void ReportNotBuilt(const char* what);
template <class R>
R DefaultResult() {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_reference_v<R>) {
        // A reference result has no natural default: one value-initialised object per type,
        // so an unconnected link reads zeros instead of a dangling reference.
        static std::remove_reference_t<R> fallback{};
        return fallback;
    } else {
        return R{};
    }
}
}  // namespace link_detail

class LinkSet;

class LinkBase {
public:
    const char* Name() const { return m_name; }
    virtual bool Connected() const = 0;

protected:
    LinkBase(LinkSet* set, const char* name);
    LinkBase(const LinkBase& other) = default;
    LinkBase& operator=(const LinkBase& other) = default;
    ~LinkBase() = default;
    const char* SetName() const { return m_setName; }

private:
    const char* m_name;
    const char* m_setName;
};

class LinkSet {
public:
    explicit LinkSet(const char* name) : m_name(name) {}
    // Copies keep their own links: only the layout is shared.
    LinkSet(const LinkSet& other) = default;
    LinkSet& operator=(const LinkSet& other) {
        if (this != &other) {
            m_name = other.m_name;
            m_offsets = other.m_offsets;
        }
        return *this;
    }

    const char* SetName() const { return m_name; }
    // The names of the links left empty, in declaration order.
    std::vector<std::string> Unconnected() const;
    // Logs one "ERROR: " line naming every empty link (nothing when all are connected); returns
    // whether all are.
    bool ReportUnconnected() const;
    std::size_t LinkCount() const { return m_offsets.size(); }

private:
    friend class LinkBase;
    void Register(const LinkBase* link);

    const char* m_name;
    std::vector<std::ptrdiff_t> m_offsets;  // of each link from this set
};

template <class Sig>
class Link;

template <class R, class... Args>
class Link<R(Args...)> final : public LinkBase {
public:
    using Function = std::function<R(Args...)>;

    Link(LinkSet* set, const char* name) : LinkBase(set, name) {}
    Link(const Link& other) = default;
    Link& operator=(const Link& other) = default;

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Link>>>
    Link& operator=(F&& function) {
        m_function = Function(std::forward<F>(function));
        return *this;
    }
    Link& operator=(std::nullptr_t) {
        m_function = nullptr;
        return *this;
    }

    bool Connected() const override { return static_cast<bool>(m_function); }
    explicit operator bool() const { return Connected(); }
    const Function& Target() const { return m_function; }

    R operator()(Args... args) const {
        if (!m_function) {
            link_detail::ReportEmptyCall(SetName(), Name());
            return link_detail::DefaultResult<R>();
        }
        return m_function(std::forward<Args>(args)...);
    }

private:
    Function m_function;
};

// Declares a link member of a LinkSet-derived struct under its own name.
// clang-format off
#define WM_LINK(Signature, name) ::Link<Signature> name{this, #name}
// clang-format on

// A target whose feature is not in this build yet: does nothing, answers the default value and
// logs "<what> is not available in this build" once.
template <class Sig>
struct NotBuiltYetFunction;
template <class R, class... Args>
struct NotBuiltYetFunction<R(Args...)> {
    const char* what;
    R operator()(Args...) const {
        link_detail::ReportNotBuilt(what);
        return link_detail::DefaultResult<R>();
    }
};
template <class Sig>
NotBuiltYetFunction<Sig> NotBuiltYet(const char* what) {
    return NotBuiltYetFunction<Sig>{what};
}

// The same for a target whose answer while it is missing is not its type's default (a tab index
// of -1, a flag that is true).
template <class R>
auto NotBuiltYetAnswering(const char* what, R answer) {
    return [what, answer](auto&&...) {
        link_detail::ReportNotBuilt(what);
        return answer;
    };
}
