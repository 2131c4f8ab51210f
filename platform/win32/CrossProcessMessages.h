#pragma once
// Which window messages may come from another process, and how. A message's parameters cross
// as plain integers, and below WM_USER the platform defines what each one carries: most carry
// pointers into the sender's memory (a CREATESTRUCT, a RECT, a device broadcast, a timer
// callback), which are meaningless here and would be read, or written, at the sender's
// addresses. Those are refused, and so are the window's own life-cycle notices (its creation and
// destruction, the end of its loop), which only the platform sends. The ones listed as plain values (numbers, flags, handles)
// pass; the platform's marshalled ones (WM_COPYDATA's bytes, WM_SETTEXT's and WM_GETTEXT's
// text) are copied over the socket, and only when sent: a post has no answer to carry a copy
// back nor a sender waiting to keep it alive. From WM_USER up the messages are the product's
// own (and its controls'); the product refuses its own pointer messages from another process
// where it handles them.

#include "win32/Types.h"

namespace win32 {

enum class Crossing {
    kAsIs,     // its parameters are plain values
    kCopied,   // sent: what its pointer names is copied over (WM_COPYDATA, WM_SETTEXT, WM_GETTEXT)
    kRefused,  // its parameters are pointers of the sender
};

Crossing CrossingOf(UINT message, bool sent);

// The most text WM_SETTEXT carries to another process's window (more is refused on both sides:
// a title is no place for megabytes, and every window list carries it), and the most
// WM_GETTEXT brings back from one.
constexpr DWORD kMostCrossingText = 1024 * 1024;

}  // namespace win32
