#pragma once
// What the main frame, the session and the robot-message handlers do with the session's
// advanced-controls panel and its auxiliary-video and handset tabs. Each step does nothing
// when the panel or the tab it needs is not there.
// UI thread, except RunAuxVideoCommands (any thread: it hands the queue's run to the UI thread).

#include <string>
#include <vector>

class AuxVideoDialog;
class HandsetDialog;

namespace panel_steps {
// The session's panel is there with the tab (no wait), or null.
AuxVideoDialog* AuxVideoTab();
HandsetDialog* HandsetTab();

// Session start: the panel for the connected robot (a guest gets the guest's panel).
void CreatePanel(bool guest);
// After the media engine started: a robot whose main camera is shared gets the tab disabled;
// then the camera commands queued meanwhile run.
void AfterEngineStart();
// The queued camera commands run on the tab, on the UI thread, while the media engine runs.
void RunAuxVideoCommands();
std::vector<std::string> AuxVideoSourceNames();
// The camera of the dual video's active view (0 without dual video or tab).
int DualVideoCamera();

// Video-program codes 25, 26 (dual video allowed or not), 28 (handset available), 57 (active
// dual-video camera) and 59 (the paired camera ready: tab 1 enabled or not).
void OnVideoProgramCode(int code, int value);

// Frame messages 0x8107 to 0x810A and 0x81B.
void FindVideoSourceIndex(const char* name, int* index);
void SetPairedCamerasAllowed(bool allowed);
void SetSplitPairedCameraNames(const char* primaryType, const char* secondaryType);
void SetNightModeState(int cameraIndex, bool enabled);
void ToggleHandsetRequest();
}  // namespace panel_steps
