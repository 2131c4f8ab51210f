#pragma once
// Who else needs to know when the station's windows change: an engine whose own windows stand
// over the station's follows them. Observers are called on the thread that made the change (a
// window's own thread in this layer's rules), after the change is made and only when something
// changed, with no lock of the layer held.

#include <functional>

#include "win32/Types.h"

namespace win32 {

enum class WindowChange { Shown, Hidden, Moved, Resized, Minimized, Maximized, Restored };

using WindowObserver = std::function<void(HWND window, WindowChange change)>;

// Returns the observer's number for RemoveWindowObserver; it is told of every local window
// (top-level and child) whose visibility, position, size or state changed.
int AddWindowObserver(WindowObserver observer);
// Once it returns, the observer is not called again (a call already running may finish).
void RemoveWindowObserver(int id);

namespace detail {
void TellWindowObservers(HWND window, WindowChange change);
}  // namespace detail

}  // namespace win32
