#pragma once
// The wait cursor shown while the UI thread is busy (CWaitCursor for a scope, or
// AfxGetApp()->BeginWaitCursor / EndWaitCursor pairs). Headless there is no pointer: the
// nesting depth is kept so tests can see that busy work shows it and always ends it.

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {}
};

void AfxBeginWaitCursor();
void AfxEndWaitCursor();  // never below zero
// How many wait-cursor requests are open now (0: the normal cursor shows).
int AfxWaitCursorDepth();
