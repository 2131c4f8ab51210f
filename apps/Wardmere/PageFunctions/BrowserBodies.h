#pragma once
// Browser bodies of the page functions whose class comes from the table, found by the
// function's name. Each family's file keeps its bodies and one Add...BrowserBodies function
// listing them; a feature that gives a function its browser body writes the body there and
// adds one line to that list:
//
//     void AddSessionBrowserBodies(StationServices& services) {
//         AddBrowserBody("QXH_onSignout", &OnSignout);
//     }
//
// The name-only subclasses (QXH_onVideoInputSecondary, QXH_strokeShowImagesFirst/Next/Prev)
// run the body registered under their base's name; it tells them apart by call.GetName().
//
// A body runs on the UI thread with the call's function object: call.Items() for the typed
// list, call.Reply(text) once for a waiting function. A body that asks the application takes
// the services as its second argument: the family's list binds the ones RegisterQXHFunctions
// was handed,
//
//         AddBrowserBody("QXH_closeApp", &CloseApp, services);
//
// The registry is filled once by RegisterQXHFunctions, before any call, and only read
// afterwards.

#include <functional>
#include <string>

#include "apps/Wardmere/Panels/CustomJoystickPage.h"

class PageFunction;
class StationServices;
using BrowserBody = std::function<void(PageFunction& call)>;
using ServicesBody = void (*)(PageFunction& call, StationServices& services);

// Names outside the table are refused (logged): a typo must not leave a body unreachable.
bool AddBrowserBody(const std::string& name, BrowserBody body);
// The body with the services bound (they outlive the registry: the application's).
bool AddBrowserBody(const std::string& name, ServicesBody body, StationServices& services);
BrowserBody FindBrowserBody(const std::string& name);
// Forgets every body (tests).
void ClearBrowserBodies();

// One per family; each adds the bodies its family has so far.
void AddSessionBrowserBodies(StationServices& services);
void AddMultiPartyBrowserBodies(StationServices& services);
void AddRobotBrowserBodies(StationServices& services,
                           const CustomJoystickPage::Links& joystickPage);
void AddAudioVideoBrowserBodies(StationServices& services);
void AddWizardBrowserBodies(StationServices& services);
void AddMediaBrowserBodies(StationServices& services);
void AddScreenShareBrowserBodies(StationServices& services);
void AddWindowBrowserBodies(StationServices& services);
void AddConfigurationBrowserBodies(StationServices& services);
void AddNetworkBrowserBodies(StationServices& services);
void AddSupportBrowserBodies(StationServices& services);
void AddHealthcareApplicationBrowserBodies(
    StationServices& services);  // of the Configuration family
