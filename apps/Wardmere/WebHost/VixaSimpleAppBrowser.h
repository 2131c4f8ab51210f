#pragma once
// The browser process's application object: the framework's SimpleAppBrowser plus the
// program's answer to a second start with the same engine cache folder.

#include "Kestwin/SimpleApp.h"

class StationServices;

class VixaSimpleAppBrowser : public SimpleAppBrowser {
public:
    // services: told when the context is ready; their main window is brought to the front.
    explicit VixaSimpleAppBrowser(StationServices& services)
        : SimpleAppBrowser(false), m_services(services) {}

    // The engine's context is ready: the base's handling, then the station's main window
    // and browser (WardmereApp::OnCefContextInitialized).
    void OnContextInitialized() override;
    // Brings the running station's main frame to the front; always handled (true). The new
    // start's command line and folder are not looked at.
    bool OnAlreadyRunningAppRelaunch(CefRefPtr<CefCommandLine> commandLine,
                                     const CefString& currentDirectory) override;

private:
    StationServices& m_services;
};
