#pragma once
// The memory of the renderer that runs a document. A page-function renderer body that reads the
// memory of "its" process (win32's GetProcessMemoryInfo of the current process) runs on the
// station's renderer thread, not in the renderer: while it runs, such reads are answered from
// the renderer that runs the calling document instead of the station's own process.

#include <memory>

#include "chromium/ChromiumEngine.h"
#include "win32/ProcessMemory.h"

namespace chromium_engine::RendererMemory {
// The script memory in bytes of the renderer that runs the frame's document: its script
// engine's heap, the heap of the document's objects and the storage of its array buffers, as
// Chromium counts them for the frame's target. Chromium answers only while the page runs, so a
// page that waits for this answer gets its renderer's previous reading, and a fresh one is
// asked for at once for its next call. False when there is no reading at all.
bool Read(ChromiumEngine* engine, CefRefPtr<ChromiumFrame> frame, SIZE_T& bytes);
// For the renderer body about to run for the frame's document (renderer thread).
std::unique_ptr<win32::ScriptProcessMemory> ForBody(CefRefPtr<ChromiumFrame> frame);
}  // namespace chromium_engine::RendererMemory
