/*
 * Answers the page's media calls, mostly by forwarding them to the Farrowby engine, and its
 * stroke-image calls through the stroke tab. AddMediaBrowserBodies ties page-function names to the
 * bodies, which take their arguments from call.Items() and answer with call.Reply(). Small
 * templates turn engine methods into bodies, so a plain action needs no function of its own. Two
 * classes go another way: QXH_getCanTelestrate answers through its base class's boolean hook, and
 * QXH_getMediaControlsVisibility builds its page object in the renderer from the JSON sent by its
 * browser body.
 */
#include "apps/Wardmere/PageFunctions/MediaFunctions.h"

#include <json/json.h>

#include <string>

#include "Cindral/QxUtil.h"
#include "Farrowby/Farrowby.h"
#include "Jandrel/Jandrel.h"
#include "apps/Wardmere/Core/MainFrameHandle.h"
#include "apps/Wardmere/Core/StationServices.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/PageFunctions/BrowserBodies.h"
#include "apps/Wardmere/PageFunctions/CefJson.h"
#include "apps/Wardmere/PageFunctions/EngineBodies.h"
#include "apps/Wardmere/PageFunctions/ReplyConversion.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"
#include "apps/Wardmere/Session/AppActions.h"

// Telestration counts as allowed until user settings exist; after that the user's own flag
// decides. The role getters in MultiPartyFunctions.cpp answer false in the same situation.
bool QXH_getCanTelestrate::GetBoolInBrowserProcess() {
    const auto settings = CopyCurrentSipUserSettings();
    return settings ? settings->telestration : true;
}

// Replaces the table-driven renderer body: no arguments are tested or sent, and the JSON reply
// becomes an object of booleans. The five names must match the members GetMediaControlsVisibility
// writes, so a new control has to be added in both places. If the message cannot be sent, the
// conversion gets an empty text.
CefRefPtr<CefV8Value> QXH_getMediaControlsVisibility::ExecuteInRendererProcess(
    CefRefPtr<CefFrame> frame) {
    const std::string reply = WaitForReply(frame, nullptr, std::string());
    return ObjectFromJsonReply(reply, JsonMemberType::Bool,
                               {{"localRecord", "localRecord"},
                                {"remoteRecord", "remoteRecord"},
                                {"localSnapshot", "localSnapshot"},
                                {"remoteSnapshot", "remoteSnapshot"},
                                {"screenshot", "screenshot"}});
}

// ---- browser bodies ----

namespace {
using engine_bodies::EngineAction;
using engine_bodies::HasItems;
// The engine method is a template argument, so each instantiation is an ordinary function that
// AddBrowserBody can take by address. The page's two booleans go to the method in the order given;
// if HasItems refuses the list, the engine is not called.
template <void (Farrowby::*step)(bool, bool)>
void MediaStep(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 2)) (services.GetFarrowby().*step)(items->GetBool(0), items->GetBool(1));
}

// Replies with the engine's text unchanged. The method pointer is const, so a method that changes
// the engine cannot be registered through this template by mistake.
template <std::string (Farrowby::*text)() const>
void EngineText(PageFunction& call, StationServices& services) {
    call.Reply((services.GetFarrowby().*text)());
}

// Replies are text, so a boolean travels as "1" or "0"; ShouldEncryptMediaByDefault and IsMovie
// use the same form.
void CanSaveMedia(PageFunction& call, StationServices& services) {
    call.Reply(services.GetFarrowby().CanSaveMedia() ? "1" : "0");
}

void ShouldEncryptMediaByDefault(PageFunction& call, StationServices& services) {
    call.Reply(services.GetFarrowby().ShouldEncryptMediaByDefault() ? "1" : "0");
}

void IsMovie(PageFunction& call, StationServices& services) {
    call.Reply(services.GetFarrowby().IsMovie() ? "1" : "0");
}

// The position text converts as std::stoi does; a text that does not (or is out of range)
// throws to the main frame's handler, which logs it, and nothing seeks.
void MediaControlsSliderSeek(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (!HasItems(items, 1)) return;
    services.GetFarrowby().MediaSliderSeek(std::stoi(items->GetString(0).ToString()));
}

// Video-program message 48: send the media shown to the remote viewers (1) or not (0).
constexpr int kVideoSendRemoteViewers = 48;

// Goes to the video program as a message and not through Farrowby, which is why this body needs no
// services.
void MediaCtrlSendRemoteViewers(PageFunction& call) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 1))
        Jandrel::PostMessage(kVideoSendRemoteViewers, items->GetBool(0) ? 1 : 0);
}

// The colour number is passed on as the page gives it, with no range check here.
void SetInitialTelestrationColor(PageFunction& call, StationServices& services) {
    CefRefPtr<CefListValue> items = call.Items();
    if (HasItems(items, 1)) services.GetFarrowby().SetInitialTelestrationColor(items->GetInt(0));
}

// Needs no arguments: false switches the remote telestration off, and no data goes with it, hence
// the null pointer.
void StopTelestration(PageFunction&, StationServices& services) {
    services.GetFarrowby().RemoteTelestrationControl(false, nullptr);
}

// Without user settings a default-constructed SipUserSettings stands in, so the reply still
// carries all five members. The member names are what the renderer side of
// QXH_getMediaControlsVisibility looks up.
void GetMediaControlsVisibility(PageFunction& call) {
    const SipUserSettings settings = CopyCurrentSipUserSettings().value_or(SipUserSettings());
    Json::Value visibility(Json::objectValue);
    visibility["localRecord"] = settings.localRecord;
    visibility["remoteRecord"] = settings.remoteRecord;
    visibility["localSnapshot"] = settings.localSnapshot;
    visibility["remoteSnapshot"] = settings.remoteSnapshot;
    visibility["screenshot"] = settings.screenshot;
    call.Reply(Json::writeString(Json::StreamWriterBuilder(), visibility));
}

// Opens the folder dialog over the main frame, starting from the configured media directory. The
// reply is sent whatever the dialog returns: shouldSavePath carries its result, and the page must
// look at that before using saveMediaPath. Nothing is stored in the configuration here.
void BrowseForFolder(PageFunction& call) {
    std::filesystem::path chosen;
    const bool shouldSavePath = QxUtil::browseForFolder(
        chosen, g_mainFrameHwnd, g_stationConfig.GetSaveMediaDirectoryPath(), std::string());
    CefRefPtr<CefDictionaryValue> choice = CefDictionaryValue::Create();
    choice->SetBool("shouldSavePath", shouldSavePath);
    choice->SetString("saveMediaPath", chosen.string());
    call.Reply(page_functions::WriteCefJson(choice));
}

// Looks the tab up again on each call, so no pointer is kept between calls; null means there is no
// such tab, and callers must check.
StrokeEntryDlg* StrokeTab() {
    return advanced_controls::FindTabAs<StrokeEntryDlg>(advanced_controls::kStrokeImagesTab);
}

// One body for the four stroke-image functions; the variant is the call's own name.
void StrokeShowImages(PageFunction& call, StationServices& services) {
    StrokeEntryDlg* tab = StrokeTab();
    if (!tab) return;
    // The variants look up their body under "QXH_strokeShowImages" but keep their own GetName(). A
    // call from QXH_strokeShowImagesNext therefore arrives here with that name and ends in
    // OnNext(). A name outside these four does nothing.
    const std::string name = call.GetName();
    if (name == "QXH_strokeShowImages") {
        tab->OnShowImages();
        // The flag has to be read after OnShowImages(). If the images are not shown at that point,
        // media sharing is left alone and no image is selected.
        if (!g_strokeImagesShown) return;
        // With a session record present, media sharing is stopped before the first image is
        // selected.
        if (AppActions::HasSessionInfoRecord()) services.GetFarrowby().StopMediaSharing();
        tab->OnFirst();
    } else if (name == "QXH_strokeShowImagesFirst") {
        tab->OnFirst();
    } else if (name == "QXH_strokeShowImagesPrev") {
        tab->OnPrev();
    } else if (name == "QXH_strokeShowImagesNext") {
        tab->OnNext();
    }
}

// Replies even without a stroke tab, with an empty name, so a waiting page is not left without an
// answer.
void GetStrokeImageFileName(PageFunction& call) {
    StrokeEntryDlg* tab = StrokeTab();
    call.Reply(tab ? tab->GetCurrentImageFileName().str() : std::string());
}
}  // namespace

// The names must equal the class names exactly, because PageFunction finds a body by GetName().
// Bodies that use the engine are registered together with the services; the others are registered
// alone.
void AddMediaBrowserBodies(StationServices& services) {
    AddBrowserBody("QXH_canSaveMedia", &CanSaveMedia, services);
    AddBrowserBody("QXH_shouldEncryptMediaByDefault", &ShouldEncryptMediaByDefault, services);
    // One entry serves all four stroke-image functions, since the First, Prev and Next classes ask
    // for this name. Renaming it means changing StrokeShowImagesVariant as well.
    AddBrowserBody("QXH_strokeShowImages", &StrokeShowImages, services);
    AddBrowserBody("QXH_getStrokeImageFileName", &GetStrokeImageFileName);
    AddBrowserBody("QXH_browseForFolder", &BrowseForFolder);
    AddBrowserBody("QXH_clickMediaButtonForward", &MediaStep<&Farrowby::ClickMediaButtonForward>,
                   services);
    AddBrowserBody("QXH_clickMediaButtonPrevious", &MediaStep<&Farrowby::ClickMediaButtonPrevious>,
                   services);
    AddBrowserBody("QXH_getMediaControlsVisibility", &GetMediaControlsVisibility);
    AddBrowserBody("QXH_getMediaCounterRecordingValue",
                   &EngineText<&Farrowby::GetMediaCounterRecordingValue>, services);
    AddBrowserBody("QXH_getMediaIndexAndTotalInfo",
                   &EngineText<&Farrowby::GetMediaIndexAndTotalInfo>, services);
    AddBrowserBody("QXH_isMovie", &IsMovie, services);
    AddBrowserBody("QXH_mediaControlsSliderGrabbed", &EngineAction<&Farrowby::MediaSliderGrab>,
                   services);
    AddBrowserBody("QXH_mediaControlsSliderReleased", &EngineAction<&Farrowby::MediaSliderRelease>,
                   services);
    AddBrowserBody("QXH_mediaControlsSliderSeek", &MediaControlsSliderSeek, services);
    AddBrowserBody("QXH_mediaCtrlDismiss", &EngineAction<&Farrowby::DismissMediaFiles>, services);
    AddBrowserBody("QXH_mediaCtrlFastForward", &EngineAction<&Farrowby::MediaFastForward>,
                   services);
    AddBrowserBody("QXH_mediaCtrlLoadFiles", &EngineAction<&Farrowby::LoadMediaFiles>, services);
    AddBrowserBody("QXH_mediaCtrlPlay", &EngineAction<&Farrowby::MediaPlay>, services);
    AddBrowserBody("QXH_mediaCtrlRewind", &EngineAction<&Farrowby::MediaRewind>, services);
    AddBrowserBody("QXH_mediaCtrlSaveFile", &EngineAction<&Farrowby::SaveMediaFile>, services);
    AddBrowserBody("QXH_mediaCtrlScreenshot", &EngineAction<&Farrowby::MediaScreenShot>, services);
    AddBrowserBody("QXH_mediaCtrlSendRemoteViewers", &MediaCtrlSendRemoteViewers);
    AddBrowserBody("QXH_mediaCtrlStop", &EngineAction<&Farrowby::MediaStop>, services);
    AddBrowserBody("QXH_remoteRecordingCompatibilityMode",
                   &EngineAction<&Farrowby::RemoteRecordingCompatibilityMode>, services);
    AddBrowserBody("QXH_remoteRecordingInform", &EngineAction<&Farrowby::RemoteRecordingInform>,
                   services);
    AddBrowserBody("QXH_remoteSnapshotRightClick",
                   &EngineAction<&Farrowby::RemoteSnapshotRightClick>, services);
    AddBrowserBody("QXH_setInitialTelestrationColor", &SetInitialTelestrationColor, services);
    AddBrowserBody("QXH_stopTelestration", &StopTelestration, services);
    AddBrowserBody("QXH_takeLocalSnapshot", &EngineAction<&Farrowby::TakeLocalSnapshot>, services);
    AddBrowserBody("QXH_takeRemoteSnapshot", &EngineAction<&Farrowby::TakeRemoteSnapshot>,
                   services);
    AddBrowserBody("QXH_toggleLocalRecording", &EngineAction<&Farrowby::ToggleLocalRecording>,
                   services);
    AddBrowserBody("QXH_toggleRemoteRecording", &EngineAction<&Farrowby::ToggleRemoteRecording>,
                   services);
}
