#pragma once
// The wide-character class-name query. Class names are kept as UTF-8 (GetClassNameA); the
// wide form decodes them, so callers comparing against wide literals see the same name.

#include "win32/Types.h"

using WCHAR = wchar_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

// Copies at most bufferSize - 1 characters and a terminating NUL; returns the characters
// copied, 0 for an unknown window or no buffer.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int bufferSize);
