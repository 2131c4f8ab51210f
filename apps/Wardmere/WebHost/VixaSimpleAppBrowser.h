#pragma once
// The browser process's application object: the framework's SimpleAppBrowser plus the
// program's answer to a second start with the same engine cache folder.

#include "Kestwin/SimpleApp.h"

class VixaSimpleAppBrowser : public SimpleAppBrowser {
public:
    VixaSimpleAppBrowser() : SimpleAppBrowser(false) {}

    // The engine's context is ready: the base's handling, then the station's main window
    // and browser (WardmereApp::OnCefContextInitialized).
    void OnContextInitialized() override;
    // Brings the running station's main frame to the front; always handled (true). The new
    // start's command line and folder are not looked at.
    bool OnAlreadyRunningAppRelaunch(CefRefPtr<CefCommandLine> commandLine,
                                     const CefString& currentDirectory) override;
};
