/*
 * Keeps the process's window observers in one mutex-guarded map and calls them, in the order they
 * were added, on the thread that reports the change.
 */
#include "win32/WindowChanges.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace win32 {

namespace {
struct Observers {
    std::mutex mutex;
    int next = 1;
    std::map<int, std::shared_ptr<WindowObserver>> list;
};
Observers& O() {
    static auto* observers = new Observers;  // never destroyed: windows may change at exit
    return *observers;
}
}  // namespace

int AddWindowObserver(WindowObserver observer) {
    std::lock_guard lock(O().mutex);
    const int id = O().next++;
    O().list[id] = std::make_shared<WindowObserver>(std::move(observer));
    return id;
}

void RemoveWindowObserver(int id) {
    std::lock_guard lock(O().mutex);
    O().list.erase(id);
}

namespace detail {
void TellWindowObservers(HWND window, WindowChange change) {
    // The shared pointers are copied so that the calls run without the mutex: an observer may add
    // or remove observers, even itself, and its function object stays alive until this round ends.
    std::vector<std::shared_ptr<WindowObserver>> observers;
    {
        std::lock_guard lock(O().mutex);
        if (O().list.empty()) return;
        for (const auto& [id, observer] : O().list) observers.push_back(observer);
    }
    for (const auto& observer : observers) (*observer)(window, change);
}
}  // namespace detail

}  // namespace win32
