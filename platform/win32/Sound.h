#pragma once
// System sounds. The station has no sound device of its own here: a beep is logged and
// counted (the test surface reads the count and the last sound type).

#include "win32/Types.h"

BOOL MessageBeep(UINT type);

namespace win32 {
struct BeepRecord {
    unsigned count = 0;
    UINT lastType = 0;
};
BeepRecord Beeps();
}  // namespace win32
