/*
 * Passes the name, start-up and exit straight to CWinApp, adding nothing.
 */
#include "Dovarin/QXHWinApp.h"

QXHWinApp::QXHWinApp(const std::string& appName) : CWinApp(appName.c_str()) {}

BOOL QXHWinApp::InitInstance() {
    return CWinApp::InitInstance();
}

int QXHWinApp::ExitInstance() {
    return CWinApp::ExitInstance();
}
