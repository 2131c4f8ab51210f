#pragma once
// The main browser's renderer memory as first measured after the page loaded, in MB: the
// reference against which the page asks whether its renderer has grown too much. -1 until the
// first measurement; later measurements change nothing. UI thread writes; any thread reads.

namespace renderer_memory {
// Stores megabytes as the reference when none is stored yet; true when it was stored.
bool NoteBase(int megabytes);
int Base();
void ResetBase();  // tests; a new main frame
}  // namespace renderer_memory
