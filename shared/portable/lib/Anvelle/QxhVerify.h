#pragma once
// Reports a failed check and goes on: the caller keeps the result to choose its failure branch.

#include "Anvelle/Verify.h"

// Calls QxhVerifyFail with the condition's text, file, line and handler when the condition is
// false; returns the condition unchanged.
inline bool QxhVerify(bool condition, const char* conditionText, const char* file,
                      unsigned int line, QxhVerifyHandler handler) {
    if (!condition) QxhVerifyFail(conditionText, file, line, handler);
    return condition;
}

// QXH_VERIFY(pointer != nullptr) reports "pointer != nullptr" with this file and line.
#define QXH_VERIFY(condition) \
    QxhVerify(static_cast<bool>(condition), #condition, __FILE__, __LINE__, nullptr)
