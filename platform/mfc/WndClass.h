#pragma once
// Window classes of the framework's own windows (plain, frame, dialog, property sheet): each
// is registered once per process with CWnd::AfxWndProc, on first use.

void RegisterAfxWindowClass(const char* className);
