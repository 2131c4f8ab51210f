#pragma once
// Browser bodies of the page functions whose class comes from the table, found by the
// function's name. Each family's file keeps its bodies and one Add...BrowserBodies function
// listing them; a feature that gives a function its browser body writes the body there and
// adds one line to that list:
//
//     void AddSessionBrowserBodies() {
//         AddBrowserBody("QXH_onSignout", &OnSignout);
//     }
//
// The name-only subclasses (QXH_onVideoInputSecondary, QXH_strokeShowImagesFirst/Next/Prev)
// run the body registered under their base's name; it tells them apart by call.GetName().
//
// A body runs on the UI thread with the call's function object: call.Items() for the typed
// list, call.Reply(text) once for a waiting function. The registry is filled once by
// RegisterQXHFunctions, before any call, and only read afterwards.

#include <string>

class PageFunction;
using BrowserBody = void (*)(PageFunction& call);

// Names outside the table are refused (logged): a typo must not leave a body unreachable.
bool AddBrowserBody(const std::string& name, BrowserBody body);
BrowserBody FindBrowserBody(const std::string& name);
// Forgets every body (tests).
void ClearBrowserBodies();

// One per family; each adds the bodies its family has so far.
void AddSessionBrowserBodies();
void AddMultiPartyBrowserBodies();
void AddRobotBrowserBodies();
void AddAudioVideoBrowserBodies();
void AddWizardBrowserBodies();
void AddMediaBrowserBodies();
void AddScreenShareBrowserBodies();
void AddWindowBrowserBodies();
void AddConfigurationBrowserBodies();
void AddNetworkBrowserBodies();
void AddSupportBrowserBodies();
void AddHealthcareApplicationBrowserBodies();  // of the Configuration family
