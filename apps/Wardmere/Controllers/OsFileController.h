#pragma once
// "app/file": opens one of the station's media files with the desktop's default application.

#include "shared/portable/lib/RestAPI/ControllerRoute.h"

class StationServices;

class OsFileController {
public:
    // services: the media engine's folder is one of the media folders.
    explicit OsFileController(StationServices& services) : m_services(services) {}

    static constexpr const char* kBasePath = "app/file";
    static void DeclareRoutes(ControllerRoute<OsFileController>& routes) {
        routes.CustomMethod("open", "POST", &OsFileController::OpenFile);
    }
    // Body {"filePath"} (text, percent-encoded): true when the file was opened. Only an existing
    // media or document file inside the media folders is handed to the shell.
    Response OpenFile(const Request& request) const;

private:
    StationServices& m_services;
};
