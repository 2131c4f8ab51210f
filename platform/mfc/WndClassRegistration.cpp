/*
 * Hands out window class names and sees that each is registered once. Both registration functions
 * insert the name into one shared set under g_mutex and call RegisterAfxWindowClass only when the
 * insert was new.
 */
#include "mfc/WndClassRegistration.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "mfc/WndClass.h"

struct HCURSOR__ {};

namespace {
std::mutex g_mutex;
std::set<std::string>& Names() {
    static auto* names = new std::set<std::string>();  // class names live as long as the process
    return *names;
}
HCURSOR__ g_arrow;
}  // namespace

const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    char name[96];
    // The four values are the key: equal arguments format to the same name and share a class,
    // while a style of 3 instead of 8 changes "Afx:3:" to "Afx:8:" and so gives a new one.
    std::snprintf(name, sizeof(name), "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    std::lock_guard lock(g_mutex);
    auto [it, added] = Names().insert(name);
    if (added) RegisterAfxWindowClass(it->c_str());
    // Set nodes do not move on later inserts, so this pointer stays good.
    return it->c_str();
}

bool AfxRegisterNamedWndClass(const char* className) {
    if (!className || !*className) return false;
    std::lock_guard lock(g_mutex);
    auto [it, added] = Names().insert(className);
    if (added) RegisterAfxWindowClass(it->c_str());
    return true;
}

HCURSOR AfxLoadStandardArrowCursor() {
    return &g_arrow;
}

HBRUSH AfxSysColorBrush(int colorIndexPlusOne) {
    // A brush handle that only names the colour; nothing is painted headless.
    return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(0x1000 + colorIndexPlusOne));
}
