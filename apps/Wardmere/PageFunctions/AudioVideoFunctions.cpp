/*
 * Serves the page's audio and video calls on both sides of the process border. In the renderer,
 * the methods read an INI file, wait for a browser reply, or send a message and then run a script.
 * In the browser, the bodies read typed items from the call and pass them to the media engine, the
 * main frame or a tab of the advanced-controls panel. The bodies here that take items do nothing
 * when the count is wrong, and queries end in call.Reply. AddAudioVideoBrowserBodies must run
 * before the bodies can be found by function name.
 */
#include "apps/Wardmere/PageFunctions/AudioVideoFunctions.h"

#include <json/json.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/MediaFiles.h"
#include "Cindral/QXHMsg.h"
#include "Elsmere/Elsmere.h"
#include "Farrowby/AuxVideoCommandQueue.h"
#include "Farrowby/Farrowby.h"
#include "Gallwent/Gallwent.h"
#include "Jandrel/Jandrel.h"
#include "Kestwin/EventHandler.h"
#include "Kestwin/ExecuteJavascript.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/MessagePayloads.h"
#include "apps/Wardmere/Core/PageRequests.h"
#include "apps/Wardmere/Core/SessionMessageIds.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Core/StationWindows.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/CefJson.h"
#include "apps/Wardmere/PageFunctions/EngineBodies.h"
#include "apps/Wardmere/PageFunctions/HandsetFunctions.h"
#include "apps/Wardmere/PageFunctions/LocalAnswers.h"
#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/AdvancedControls.h"
#include "apps/Wardmere/Panels/AudioDialogTemplates.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "mfc/Wnd.h"

using namespace page_functions;

// The reply is the JSON text that GetDefaultMuteState writes below. The member names must stay the
// same in both places, or the page's object loses its values.
CefRefPtr<CefV8Value> QXH_getDefaultMuteState::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    const std::string reply = WaitForReply(frame, nullptr, std::string());
    return ObjectFromJsonReply(
        reply, JsonMemberType::Bool,
        {{"defaultVideoMute", "defaultVideoMute"}, {"defaultMicMute", "defaultMicMute"}});
}

// Answered wholly in the renderer from the video INI, so no browser body is registered for this
// name. The default is empty text.
CefRefPtr<CefV8Value> QXH_getPreferredCameraName::ExecuteInRendererProcess(CefRefPtr<CefFrame>) {
    const std::string name =
        ReadIniText(IniUtils::IniFile::GetVideoIniPath(), "Setup", "PreferredWDMDeviceName", "");
    QX_LOG("PreferredWDMDeviceName name is \"%s\".", name.c_str());
    return CefV8Value::CreateString(name);
}

// The layout goes to the browser first and the page's script runs afterwards. The message is
// asynchronous, so the script cannot rely on the video windows having moved already.
CefRefPtr<CefV8Value> QXH_updateVideoPosition::ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) {
    if (!TestArguments()) return nullptr;
    SendAsynchMessageToBrowserProcess(frame, ArgumentList(Row()->arguments));
    const auto arguments = GetArgumentsForRenderer();
    // The script is optional: with 11 arguments only the message is sent. The exact count guards
    // the read of index 11, and a null or empty script is skipped.
    if (arguments.size() == 12 && arguments[11]) {
        const std::string script = arguments[11]->GetStringValue().ToString();
        if (!script.empty()) ExecuteJavascript(script);
    }
    return nullptr;
}

// ---- browser bodies ----

namespace {
using engine_bodies::EngineAction;
using engine_bodies::EngineFlag;
using engine_bodies::EngineNumber;
using engine_bodies::HasItems;
// The page's media-engine start-up: ten items (flag, two rectangles, zoom factor) become a
// FarrowbyStartupRequest for the main frame (deferred page action 9).
void FarrowbyStartup(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    // A zoom that is not a number would scale the video windows to garbage.
    if (!items || items->GetSize() != 10 || !std::isfinite(items->GetDouble(9))) return;
    // Item 0 is the flag, items 1 to 4 are the first rectangle, 5 to 8 the second, each as left,
    // top, right, bottom, and item 9 is the zoom. The order is a contract with the page.
    auto request = std::make_unique<FarrowbyStartupRequest>();
    request->flag = items->GetBool(0) ? 1 : 0;
    // The record is packed: its fields are set one by one, never through a pointer to them.
    request->firstLeft = items->GetInt(1);
    request->firstTop = items->GetInt(2);
    request->firstRight = items->GetInt(3);
    request->firstBottom = items->GetInt(4);
    request->secondLeft = items->GetInt(5);
    request->secondTop = items->GetInt(6);
    request->secondRight = items->GetInt(7);
    request->secondBottom = items->GetInt(8);
    request->zoomFactor = items->GetDouble(9);
    auto& payloads = MessagePayloads::Process();
    // A window message carries only integers, so the request is handed to the payload store and
    // its token travels in LPARAM.
    const auto token = payloads.Register(session_messages::kDeferredPageAction, std::move(request));
    // When posting fails, no handler will ever receive the token. Taking the request back here and
    // dropping it keeps it from staying in the store.
    if (!QXHMsg::Post(g_mainFrameHwnd, session_messages::kDeferredPageAction,
                      session_messages::kDeferredFarrowbyStartup, static_cast<LPARAM>(token)))
        payloads.Take<FarrowbyStartupRequest>(session_messages::kDeferredPageAction, token);
}

void DisplayedFirstFrame(PageFunction&, StationServices& services) {
    services.GetFarrowby().DisplayedFirstFrame(false);
}

void EnablePictureInPicture(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 2))
        services.GetFarrowby().EnablePictureInPicture(items->GetBool(0), items->GetBool(1));
}

void SetVolume(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 1))
        services.GetFarrowby().SetApplicationSpeakerVolumePercentage(items->GetInt(0));
}

// The item is read as an integer and then widened, so the engine receives whole values only.
void SetVuPowerDb(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 1))
        services.GetFarrowby().SetSoundCapVuPowerDb(static_cast<float>(items->GetInt(0)));
}

// Without current settings the answer is "1", so remote picture-in-picture starts on unless the
// settings say otherwise. The mute defaults below go the other way and fall back to false.
void GetInitialRemotePIPState(PageFunction& call) {
    const auto settings = CopyCurrentSipUserSettings();
    call.Reply(!settings || settings->initialRemotePip ? "1" : "0");
}

// Sent as decimal text because a JavaScript number holds integers exactly only up to 53 bits,
// while a handle can be 64 bits wide.
void GetRemoteViewWindowHandle(PageFunction& call, StationServices& services) {
    const auto handle =
        reinterpret_cast<std::intptr_t>(services.GetFarrowby().GetRemoteViewWindowHandle());
    call.Reply(std::to_string(static_cast<std::int64_t>(handle)));
}

// Both members are written even without settings, as false, so the renderer side finds the two
// names it converts.
void GetDefaultMuteState(PageFunction& call) {
    const auto settings = CopyCurrentSipUserSettings();
    Json::Value mutes(Json::objectValue);
    mutes["defaultVideoMute"] = settings && settings->defaultVideoMute;
    mutes["defaultMicMute"] = settings && settings->defaultMicMute;
    call.Reply(Json::writeString(Json::StreamWriterBuilder(), mutes));
}

// Machine-wide media-encryption rule (TempMediaFiles): 1 forces it on, 2 off.
constexpr int kEncryptionForcedOn = 1;
constexpr int kEncryptionForcedOff = 2;

void GetAudioVideoOptions(PageFunction& call) {
    // Without preferences, advanced controls, the user's encryption choice and automatic gain all
    // count as off.
    const UserPreferences* preferences = GetUserPreferences();
    const bool advancedControls = preferences && preferences->advancedVideoControls;
    const bool userEncrypts = preferences && preferences->saveMediaEncryptedByDefault;
    const bool agc = preferences && preferences->webRtcAgcEnabled;
    const int rule = TempMediaFiles::GetMachineBasedMediaEncryptionSetting();
    // Rule 1 gives a locked setting that is on, and rule 2 a locked one that is off. With another
    // value, such as 0, the page may offer the choice and encrypted follows the user's preference.
    const bool userMayChoose = rule != kEncryptionForcedOn && rule != kEncryptionForcedOff;
    const bool encrypted = rule == kEncryptionForcedOn || (userMayChoose && userEncrypts);
    CefRefPtr<CefDictionaryValue> options = CefDictionaryValue::Create();
    options->SetBool("advancedControlsEnabled", advancedControls);
    // The keys are what the page reads, so their spelling is part of the interface, including this
    // one, which differs from the name of the method called.
    options->SetBool("allowPlurisence", g_stationConfig.AllowPluriSence());
    options->SetBool("saveMediaEncryptedEnabled", userMayChoose);
    options->SetBool("saveMediaEncrypted", encrypted);
    options->SetBool("saveMediaAutomatically", g_stationConfig.GetSaveMediaAutomatically());
    options->SetBool("isConnected", Gallwent::Inst().IsConnected());
    options->SetString("saveMediaPath", g_stationConfig.GetSaveMediaDirectoryPath().string());
    options->SetBool("webRtcAgcEnabled", agc);
    call.Reply(page_functions::WriteCefJson(options));
}

// The page's two video rectangles in page units, scaled to the main frame's client area.
void UpdateVideoPosition(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    StationFrame* frame = services.GetStationFrame();
    if (!HasItems(items, 11) || !frame) return;
    const int pageWidth = items->GetInt(8);
    const int pageHeight = items->GetInt(9);
    const double zoom = items->GetDouble(10);
    // A page without size or a zoom that is not a number would scale to garbage (or UB when
    // cast to int); the layout keeps what it has.
    if (pageWidth <= 0 || pageHeight <= 0 || !std::isfinite(zoom)) return;
    RECT client{};
    frame->FrameWindow().GetClientRect(&client);
    // The cast makes this a floating-point division; whole numbers would lose the fraction. With a
    // client width of 1920, a page width of 960 and a zoom of 1.5, scaleX is 3, so a left edge of
    // 100 lands at 300.
    const double scaleX = zoom * (static_cast<double>(client.right - client.left) / pageWidth);
    const double scaleY = zoom * (static_cast<double>(client.bottom - client.top) / pageHeight);
    // Reads four items from the given index as left, top, right, bottom. Horizontal edges use
    // scaleX and vertical ones scaleY, since the two ratios may differ.
    const auto scaled = [&](int first) {
        const double left = items->GetInt(first) * scaleX, top = items->GetInt(first + 1) * scaleY;
        const double right = items->GetInt(first + 2) * scaleX;
        const double bottom = items->GetInt(first + 3) * scaleY;
        // Converting a double outside the range of LONG is undefined. The negated comparison also
        // rejects NaN, which a plain "too large" test would let through. One bad edge discards the
        // whole rectangle.
        for (const double v : {left, top, right, bottom})
            if (!(std::fabs(v) < 2147483647.0)) return std::optional<RECT>();
        return std::optional<RECT>(RECT{static_cast<LONG>(left), static_cast<LONG>(top),
                                        static_cast<LONG>(right), static_cast<LONG>(bottom)});
    };
    const auto first = scaled(0), second = scaled(4);
    // The two rectangles are applied together or not at all, so one window never moves without the
    // other.
    if (!first || !second) return;
    // The override is given only during a connection; at other times the computed rectangles are
    // dropped and not kept for later.
    if (Gallwent::Inst().IsConnected())
        services.GetFarrowby().VideoWindowSizeOverride(*first, *second);
}

// ---- the advanced-controls panel's video tab ----

StationView* View(StationServices& services) {
    // Null when there is no main frame, so callers test the result before use. The view belongs to
    // the frame and is not to be deleted.
    StationFrame* frame = services.GetStationFrame();
    return frame ? &frame->View() : nullptr;
}

// The panel (waiting while it is being initialised) and its auxiliary-video tab.
struct VideoTab {
    AdvancedControls* panel = nullptr;
    AuxVideoDialog* tab = nullptr;
};
// The tab is looked up only through the panel, so a tab that is not null implies a panel that is
// not null. Callers rely on this: they test tab alone and then dereference panel.
VideoTab FindVideoTab(StationView& view) {
    VideoTab found;
    found.panel = view.GetAdvancedControls(false);
    if (found.panel)
        found.tab = found.panel->GetDialogAs<AuxVideoDialog>(advanced_controls::kAuxVideoTab);
    return found;
}

// The stroke-images tab cannot be used while two videos share the view.
void ShowStrokeImagesTab(AdvancedControls& panel, bool visible) {
    // Sends nothing unless the robot has stroke images and the panel supports dual video, so
    // callers need not check either.
    if (!g_robotConfig.HasStrokeImages() || !panel.IsDualVideoSupported()) return;
    Json::Value value(Json::objectValue);
    value["tabId"] = advanced_controls::kStrokeImagesTab;
    value["visible"] = visible;
    EventHandler::InvokeEvent(AdvancedControls::kShowTabEvent, value);
}

void ActivateVideoTab() {
    ExecuteJavascript("setActiveAdvancedControlTab(%d);", advanced_controls::kAuxVideoTab);
}

// Switches dual video on or off. The Jandrel message and the view's state change come first and
// happen even when the panel is absent; only the steps on the tabs need the tab and the alternate
// interface.
void DualDocumentationMode(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    StationView* view = View(services);
    if (!HasItems(items, 1) || !view) return;
    const bool on = items->GetBool(0);
    Jandrel::PostMessage(4, on ? 1 : 0);
    view->SetDualVideo(on);
    const VideoTab found = FindVideoTab(*view);
    if (!found.tab || !view->GetAlternateInterface()) return;
    // Visibility is the reverse of the mode: switching dual video on hides the stroke-images tab,
    // and switching it off brings the tab back.
    ShowStrokeImagesTab(*found.panel, !on);
    ActivateVideoTab();
    // A secondary source is chosen only when switching on.
    if (on) found.tab->SelectDefaultSecondarySource();
}

// Only ever switches dual video on; DualDocumentationMode is the body that can switch it off. If
// the view is already in dual video, the call changes nothing, not even the source given in item
// 0.
void DualVideoMode(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    StationView* view = View(services);
    if (!HasItems(items, 1) || !view) return;
    const VideoTab found = FindVideoTab(*view);
    if (!found.tab || view->GetDualVideo()) return;
    found.tab->ForceDualVideoMode(true, true, items->GetInt(0));
    ShowStrokeImagesTab(*found.panel, false);
    ActivateVideoTab();
}

// Queued for the media engine whether or not the tab is there; the tab runs the queue at once
// while the engine runs, else the session start does.
void OnVideoInput(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    StationView* view = View(services);
    // A missing view or tab is not a reason to return: the command is still queued below.
    AuxVideoDialog* tab = view ? FindVideoTab(*view).tab : nullptr;
    AuxVideoCommand command;
    command.kind = 3;
    command.index = items->GetInt(0);
    // Two page functions share this body, and the name of the call is the only thing that tells
    // them apart. Renaming the secondary function without changing this text would send its choice
    // to the primary input.
    command.secondary = call.GetName() == "QXH_onVideoInputSecondary";
    // Must come before ProcessCommandQueue, so that the run started below already includes this
    // command.
    AuxVideoCommandQueue::AddToCommandQueue(command);
    if (tab && services.GetFarrowby().IsInitialized()) tab->ProcessCommandQueue();
}

void SetActiveDevice(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    // Without the object from GetElsmereCEF the request is dropped; it is not queued as a video
    // input is.
    if (auto wizard = services.GetElsmereCEF()) wizard->SetActiveDevice(items->GetInt(0));
}

// ---- the network and audio tabs of the advanced-controls panel ----

NetworkWnd* NetworkTab() {
    // Null when the network tab cannot be found, which both callers below check.
    return advanced_controls::FindTabAs<NetworkWnd>(advanced_controls::kNetworkTab);
}

// Clicks a control of the audio tab as the user would: its own handler does the work.
void ClickAudioTabControl(int controlId) {
    CWnd* tab = advanced_controls::FindTab(advanced_controls::kAudioTab);
    // The click is posted, not sent, so this returns before the tab has handled it. A missing tab
    // or control means no click.
    if (CWnd* control = tab ? tab->GetDlgItem(controlId) : nullptr)
        control->PostMessage(BM_CLICK, 0, 0);
}

void SetNetworkBandwidthPreference(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    // The setter is static and needs no window; the tab is looked up only to ignore the request
    // while it does not exist.
    if (HasItems(items, 1) && NetworkTab())
        NetworkWnd::SetBandwidthPreference(items->GetString(0).ToString());
}

void SetVideoMode(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    NetworkWnd* tab = NetworkTab();
    if (HasItems(items, 1) && tab) tab->SetCefVideoMode(items->GetString(0).ToString());
}

void SetRobotAudioLineIn(PageFunction&) {
    ClickAudioTabControl(audio_lines::kLineInMixCheck);
}

// Index 0, 1, 2: the three audio-input buttons. Other indexes would land on unrelated
// controls of the tab (the line-in switch, the speaker), so they click nothing.
void SetRobotAudioSource(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    const int index = items->GetInt(0);
    // The index is added to the first button's id, so the three input buttons must keep
    // consecutive ids in this order. Index 2, for example, clicks the control with id
    // kMainMikeButton + 2.
    if (index >= 0 && index <= 2) ClickAudioTabControl(audio_lines::kMainMikeButton + index);
}

void SetYVXAudioMainMic(PageFunction&) {
    // On other robots the call does nothing. The button is the same one that index 0 of
    // SetRobotAudioSource clicks.
    if (g_robotConfig.IsPellor()) ClickAudioTabControl(audio_lines::kMainMikeButton);
}

void SetYVXAudioMainSpeaker(PageFunction&) {
    if (g_robotConfig.IsPellor()) ClickAudioTabControl(audio_lines::kMainSpeakerCheck);
}
}  // namespace

// Binds each page function name to its body; the names must match rows of the page-function table,
// or the entry is refused. QXH_onVideoInputSecondary has no line here because its class runs the
// body of QXH_onVideoInput. Bodies that use the services keep a reference to them, so the services
// must outlive the registered entries.
void AddAudioVideoBrowserBodies(StationServices& services) {
    AddBrowserBody("QXH_dualDocumentationMode", &DualDocumentationMode, services);
    AddBrowserBody("QXH_dualVideoMode", &DualVideoMode, services);
    AddBrowserBody("QXH_onVideoInput", &OnVideoInput, services);
    AddBrowserBody("QXH_setActiveDevice", &SetActiveDevice, services);
    AddBrowserBody("QXH_farrowbyStartup", &FarrowbyStartup);
    AddBrowserBody("QXH_displayedFirstFrame", &DisplayedFirstFrame, services);
    AddBrowserBody("QXH_enablePictureInPicture", &EnablePictureInPicture, services);
    AddBrowserBody("QXH_getAudioVideoOptions", &GetAudioVideoOptions);
    AddBrowserBody("QXH_getDefaultMuteState", &GetDefaultMuteState);
    AddBrowserBody("QXH_getInitialRemotePIPState", &GetInitialRemotePIPState);
    AddBrowserBody("QXH_getRemoteViewWindowHandle", &GetRemoteViewWindowHandle, services);
    // The engine method is a template argument, so each line yields a plain function of its own
    // that fits the ServicesBody pointer type. A captured lambda would not.
    AddBrowserBody("QXH_goLiveLocal", &EngineAction<&Farrowby::GoLiveLocal>, services);
    AddBrowserBody("QXH_goLiveRemote", &EngineAction<&Farrowby::GoLiveRemote>, services);
    AddBrowserBody("QXH_resetRemoteVolume", &EngineAction<&Farrowby::ResetRemoteVolume>, services);
    AddBrowserBody("QXH_setBinauralAudio", &EngineFlag<&Farrowby::SetBinauralAudio>, services);
    AddBrowserBody("QXH_setLocalVideoMute", &EngineFlag<&Farrowby::SetLocalVideoMute>, services);
    AddBrowserBody("QXH_setMicrophoneGain", &EngineNumber<&Farrowby::SetMicrophoneGain>, services);
    AddBrowserBody("QXH_setMicrophoneMute", &EngineFlag<&Farrowby::SetMicrophoneMute>, services);
    // The engine method's name differs from the page's: remote video mute is carried out by
    // SetHardwareVideoMute.
    AddBrowserBody("QXH_setRemoteVideoMute", &EngineFlag<&Farrowby::SetHardwareVideoMute>,
                   services);
    AddBrowserBody("QXH_setRemoteVolume", &EngineNumber<&Farrowby::SetRemoteVolume>, services);
    AddBrowserBody("QXH_setVolume", &SetVolume, services);
    AddBrowserBody("QXH_setVuPowerDb", &SetVuPowerDb, services);
    AddBrowserBody("QXH_updateVideoPosition", &UpdateVideoPosition, services);
    AddBrowserBody("QXH_toggleHandset", &ToggleHandsetBody);
    AddBrowserBody("QXH_setNetworkBandwidthPreference", &SetNetworkBandwidthPreference);
    AddBrowserBody("QXH_setVideoMode", &SetVideoMode);
    AddBrowserBody("QXH_setRobotAudioLineIn", &SetRobotAudioLineIn);
    AddBrowserBody("QXH_setRobotAudioSource", &SetRobotAudioSource);
    AddBrowserBody("QXH_setYVXAudioMainMic", &SetYVXAudioMainMic);
    AddBrowserBody("QXH_setYVXAudioMainSpeaker", &SetYVXAudioMainSpeaker);
}
