#pragma once
// Work the station hands to a thread of its own that may still run when the program ends (a
// session start waiting on its question, a care-location search's message, the start-up
// worker). Each such thread is kept here and joined before the program's objects end, so none
// runs on into their destruction.

#include <functional>

namespace ownedthreads {

// Runs work on a new thread kept until it is joined (any thread).
void Start(std::function<void()> work);
// Waits for every thread started, also those started while it waits. At exit, once the UI
// thread has left its message loop.
void JoinAll();

}  // namespace ownedthreads
