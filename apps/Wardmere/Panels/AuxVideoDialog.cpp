/*
 * Keeps the auxiliary video sources and which one is primary and secondary, and turns clicks and
 * queued commands into messages for the video program and events for the page. ProcessCommandQueue
 * hands queued commands to the add, remove, rename, select and update methods; clicks enter at
 * OnVideoInput and OnVideoInputSecondary. A selection is held both as a button id and as a source
 * index, the id being the first button's plus the index. Adding, removing and renaming release
 * m_sourcesLock before telling the page, because later steps such as HasSource and SourceName take
 * it again.
 */
#include "apps/Wardmere/Panels/AuxVideoDialog.h"

#include <json/json.h>

#include <mutex>
#include <utility>

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"
#include "Cindral/QxRobotConfig.h"
#include "Farrowby/Farrowby.h"
#include "apps/Wardmere/Foundation/Globals.h"

namespace {
constexpr int kBitmapResource = 148;

void RegisterTemplateOnce() {
    // The static's initialiser runs once, so later dialogs reuse the registered template.
    static const bool registered = [] {
        DialogTemplate t;
        t.caption = "Aux Video";
        t.style = WS_CHILD;
        // The rectangles are edges: left, top, right, bottom. Items with style 0 are created
        // hidden.
        t.items = {
            {AuxVideoDialog::kPrimaryGroup, "Button", "Primary", 0, {5, 5, 140, 190}},
            {AuxVideoDialog::kSecondaryGroup, "Button", "Secondary", 0, {150, 5, 290, 190}},
            {AuxVideoDialog::kSingleViewRadio, "Button", "Single View", 0, {5, 195, 90, 210}},
            {AuxVideoDialog::kDualViewRadio, "Button", "Dual View", 0, {95, 195, 180, 210}},
            {AuxVideoDialog::kHomeButton, "Button", "Home", WS_VISIBLE, {185, 195, 230, 210}},
            {AuxVideoDialog::kResetButton, "Button", "Reset", WS_VISIBLE, {235, 195, 280, 210}},
        };
        for (int i = 0; i < AuxVideoDialog::kMaxSources; ++i) {
            // Rows are 20 high and 25 apart, so index 2 spans 70 to 90 and reads "Input 3". The
            // ids must run on without gaps, since the command ranges and the index arithmetic
            // depend on it.
            const LONG top = 20 + i * 25;
            t.items.push_back({AuxVideoDialog::kFirstPrimaryButton + i,
                               "Button",
                               "Input " + std::to_string(i + 1),
                               WS_VISIBLE,
                               {10, top, 130, top + 20}});
            t.items.push_back({AuxVideoDialog::kFirstSecondaryButton + i,
                               "Button",
                               "Input " + std::to_string(i + 1),
                               WS_VISIBLE,
                               {155, top, 280, top + 20}});
        }
        AfxRegisterDialogTemplate(AuxVideoDialog::IDD, t);
        return true;
    }();
    (void)registered;
}

const char* Text(const char* text) {
    // Neither a %s argument nor a std::string may be given a null pointer, so null becomes empty
    // text.
    return text ? text : "";
}
}  // namespace

// Common start of the events about one source; callers add their own fields to it.
Json::Value AuxVideoDialog::SourceEvent(int index) {
    Json::Value value(Json::objectValue);
    value["auxIndex"] = index;
    return value;
}

// Both ends of a command range are included, hence the minus one. Single and dual view can each be
// reached by two ids, the radio button's and a separate command's.
BEGIN_MESSAGE_MAP(AuxVideoDialog, CDialog)
ON_COMMAND_RANGE(AuxVideoDialog::kFirstPrimaryButton,
                 AuxVideoDialog::kFirstPrimaryButton + AuxVideoDialog::kMaxSources - 1,
                 &AuxVideoDialog::OnPrimaryRadio)
ON_COMMAND_RANGE(AuxVideoDialog::kFirstSecondaryButton,
                 AuxVideoDialog::kFirstSecondaryButton + AuxVideoDialog::kMaxSources - 1,
                 &AuxVideoDialog::OnSecondaryRadio)
ON_COMMAND(AuxVideoDialog::kSingleViewRadio, &AuxVideoDialog::OnSingleView)
ON_COMMAND(AuxVideoDialog::kSingleViewCommand, &AuxVideoDialog::OnSingleView)
ON_COMMAND(AuxVideoDialog::kDualViewRadio, &AuxVideoDialog::OnDualView)
ON_COMMAND(AuxVideoDialog::kDualViewCommand, &AuxVideoDialog::OnDualView)
ON_WM_PAINT()
END_MESSAGE_MAP()

AuxVideoDialog::AuxVideoDialog(const char* configText, CWnd* parent, Links links)
    : AdvancedDlg(IDD, parent), m_links(std::move(links)) {
    // Has to precede the creation of the window, which looks the template up by id.
    RegisterTemplateOnce();
    QxRobotConfig::AuxVideoInputInfo cameras[QxRobotConfig::kMaxAuxVideoInputs];
    const int count =
        QxRobotConfig::ParseAuxVideoConfig(configText, cameras, QxRobotConfig::kMaxAuxVideoInputs);
    // A count of zero or less is reported, and the loop then adds nothing.
    if (count <= 0) QxhVerifyFail("cCameras > 0", __FILE__, __LINE__, nullptr);
    for (int j = 0; j < count; ++j) {
        bool added = false;
        {
            std::unique_lock lock(m_sourcesLock);
            // A source's index is its position in the configuration. The USB identifier stays
            // empty until a later rename or identifier update supplies it.
            added = m_sources.emplace(j, Source{cameras[j].name, std::string()}).second;
        }
        if (added) {
            Json::Value value = SourceEvent(j);
            value["name"] = cameras[j].name;
            m_links.page.Event("/video/addVideoSource", value);
        } else {
            QX_LOG("ERROR: Initialization failed to add video source at index: %d", j);
        }
        // If several cameras carry the flag, the last one counts. SelectPrimarySource marks its
        // message when this source is chosen.
        if (cameras[j].flag) m_flaggedIndex = j;
    }
    // Comes after all the additions, so the page can take the initial list as complete.
    m_links.page.Event("/video/videoSourcesInitialized");
}

AuxVideoDialog::~AuxVideoDialog() = default;

BOOL AuxVideoDialog::OnInitDialog() {
    const BOOL result = AdvancedDlg::OnInitDialog();
    QX_LOG("Aux video tab: bitmap %d attached (recorded only).", kBitmapResource);
    CheckViewRadio(false);
    SetDualVideoAllowed(false);
    EnableAllDualVideoSources();
    return result;
}

void AuxVideoDialog::OnPaint() {
    // The page draws the tab; a paint only refreshes what it shows as selectable.
    UpdateDualVideoEnables();
}

void AuxVideoDialog::Repaint() {
    // Invalidating leads to OnPaint, which refreshes what can be selected, so methods that change
    // sources or selections finish here. Before the window exists there is nothing to invalidate.
    if (m_hWnd) Invalidate(FALSE);
}

// ---- the queue ----

void AuxVideoDialog::AddVideoSource(int index, const char* sourceName, const char* usbIdentifier,
                                    bool showAsSecondary) {
    QX_LOG("Enter. index=%d, pSourceName=%s, pUSBIdentifier=%s", index, Text(sourceName),
           Text(usbIdentifier));
    // Read once, before the lock, so that both uses below agree and no link is called while the
    // lock is held.
    const bool mainVideo = m_links.mainVideoDisplayed();
    bool added = false;
    {
        std::unique_lock lock(m_sourcesLock);
        // An index already in use keeps its old name and identifier. The page is then not told,
        // but the video program is still notified and the enables are refreshed.
        added = m_sources.emplace(index, Source{Text(sourceName), Text(usbIdentifier)}).second;
        // Remembered until the next primary selection in range, which clears it.
        if (mainVideo && showAsSecondary) m_pendingSecondary = index;
    }
    if (added) {
        Json::Value value = SourceEvent(index);
        value["name"] = Text(sourceName);
        m_links.page.Event("/video/addVideoSource", value);
    } else {
        QX_LOG("ERROR: Failed to add video source at index: %d", index);
    }
    // The same message with kNoSource reports a removal.
    m_links.sendToVideo(kSourceListChangedMessage, 1);
    EnableAllDualVideoSources();
    // The mode follows showAsSecondary: a source meant for the second view asks for dual video,
    // another one for single. Nothing is forced while the main video is not displayed.
    if (mainVideo) ForceDualVideoMode(showAsSecondary, false, -1);
    Repaint();
    QX_LOG("%s", "Return. ");
}

void AuxVideoDialog::RemoveVideoSource(const char* usbIdentifier) {
    QX_LOG("Enter. pUSBIdentifier=%s", Text(usbIdentifier));
    short index = -1;
    // A null or unknown identifier becomes -1 whatever the lookup left in index. The call below
    // then removes nothing, but still checks whether dual video can go on and refreshes the
    // enables.
    if (!usbIdentifier || !FindVideoSourceIndexByIdentifier(usbIdentifier, &index)) index = -1;
    RemoveVideoSourceAtIndex(index, false);
}

void AuxVideoDialog::RemoveVideoSourceAtIndex(int index, bool programmatic) {
    QX_LOG("Index of camera to remove is index=%d", index);
    bool removingPrimary = false;
    bool removingSecondary = false;
    std::size_t remaining = 0;
    if (index >= 0) {
        {
            std::unique_lock lock(m_sourcesLock);
            // Noted while the lock is held for the erasure, because the steps that follow depend
            // on which view lost its source.
            removingPrimary = m_primaryButton == kFirstPrimaryButton + index;
            removingSecondary = m_secondaryButton == kFirstSecondaryButton + index;
            QX_LOG("removingActiveCamera=%d, removingActiveSecondaryCamera=%d",
                   removingPrimary ? 1 : 0, removingSecondary ? 1 : 0);
            m_sources.erase(index);
            remaining = m_sources.size();
        }
        m_links.page.Event("/video/removeVideoSource", SourceEvent(index));
        QX_LOG("Camera removed, remaining number of cameras is %d", static_cast<int>(remaining));
        m_links.sendToVideo(kSourceListChangedMessage, kNoSource);
    } else {
        std::shared_lock lock(m_sourcesLock);
        // Even with nothing removed, the count is needed for the dual-video test below.
        remaining = m_sources.size();
    }

    if (removingPrimary) {
        QX_LOG("%s", "Removing Active Camera");
        // A programmatic removal comes from ShowHideVideoSource, which selects the next primary
        // itself, so no replacement is picked here.
        if (remaining > 0 && !programmatic) {
            // In dual view a source other than the secondary is preferred, so the two views
            // differ. With sources 0, 1 and 2, primary 0 and secondary 1, removing 0 gives 2. If
            // that search finds nothing or does not apply, any source left will do.
            int newIndex = -1;
            if (m_dualViewChecked && remaining >= 2)
                newIndex = FindOtherSource(m_secondaryIndex, false);
            if (newIndex < 0) newIndex = FindOtherSource(index, false);
            if (newIndex < 0) {
                QxhVerifyFail("newIndex >= 0", __FILE__, __LINE__, nullptr);
            } else {
                QX_LOG("Calling OnVideoInput(IDC_VIDEO_INPUT%d)", newIndex + 1);
                // Forced, so the choice is sent even if the index equals the recorded primary.
                OnVideoInput(kFirstPrimaryButton + newIndex, true);
            }
        }
    } else if ((removingSecondary && m_dualViewChecked) || remaining <= 1) {
        // Reached when the primary was not the one removed: dual video ends if its secondary went,
        // or if fewer than two sources are left.
        QX_LOG("%s", "Setting ProgrammaticDualVideo to false");
        ForceDualVideoMode(false, false, -1);
    }
    EnableAllDualVideoSources();
    Repaint();
    QX_LOG("%s", "Return. ");
}

int AuxVideoDialog::FindOtherSource(int avoid, bool strict) const {
    std::shared_lock lock(m_sourcesLock);
    for (const auto& [index, source] : m_sources) {
        // With paired cameras allowed, source 0 may be returned even when it is the one to avoid;
        // strict permits that just when no other source exists. For sources 0 and 2 avoiding 0,
        // the answer is 2 without pairing, 0 with pairing, and 2 with pairing and strict.
        if (m_pairedCamerasAllowed && (!strict || m_sources.size() <= 1) && index == 0) return 0;
        // The map is walked in rising order, so this is the lowest index other than the avoided
        // one; -1 means there is none.
        if (index != avoid) return index;
    }
    return -1;
}

bool AuxVideoDialog::HasSource(int index) const {
    std::shared_lock lock(m_sourcesLock);
    return m_sources.count(index) != 0;
}

// Returns a copy, since a reference into the map could go stale once the lock is released. A
// missing source is reported and named "Unknown".
std::string AuxVideoDialog::SourceName(int index) const {
    std::shared_lock lock(m_sourcesLock);
    const auto found = m_sources.find(index);
    if (found == m_sources.end()) {
        QxhVerifyFail("iter != m_auxVideoSources.end()", __FILE__, __LINE__, nullptr);
        return "Unknown";
    }
    return found->second.name;
}

// Changes an existing source and leaves the selection alone. Null text is refused here, whereas
// AddVideoSource turns it into empty text.
void AuxVideoDialog::RenameVideoSource(int index, const char* sourceName,
                                       const char* usbIdentifier) {
    QX_LOG("Enter. index=%d, pSourceName=%s, pUSBIdentifier=%s", index, Text(sourceName),
           Text(usbIdentifier));
    {
        std::unique_lock lock(m_sourcesLock);
        if (!sourceName || !usbIdentifier || index < 0) {
            QxhVerifyFail("pSourceName && pUSBIdentifier && (index >= 0)", __FILE__, __LINE__,
                          nullptr);
            return;
        }
        const auto found = m_sources.find(index);
        if (found == m_sources.end()) {
            QxhVerifyFail("iter != m_auxVideoSources.end()", __FILE__, __LINE__, nullptr);
            return;
        }
        found->second = Source{sourceName, usbIdentifier};
    }
    SendEnable(index, false, true);
    SendEnable(index, true, true);
    Json::Value value = SourceEvent(index);
    value["name"] = sourceName;
    m_links.page.Event("/video/renameVideoSource", value);
    Repaint();
    QX_LOG("%s", "Return. ");
}

void AuxVideoDialog::SelectVideoSource(int index, const char* usbIdentifier) {
    QX_LOG("Enter. index=%d, pUsbIdentifier=%s", index, Text(usbIdentifier));
    // Not forced: choosing the current primary again posts no primary selection, although the page
    // still gets its event. An index outside the button range is ignored by OnVideoInput.
    OnVideoInput(kFirstPrimaryButton + index, false);
    QX_LOG("%s", "Return. ");
}

void AuxVideoDialog::SelectVideoSourceSecondary(int index) {
    QX_LOG("Enter. index=%d", index);
    // An index outside the button range is treated as source 0 there, not dropped as it is for the
    // primary.
    OnVideoInputSecondary(kFirstSecondaryButton + index);
    QX_LOG("%s", "Return. ");
}

void AuxVideoDialog::ShowHideVideoSource(int index, const char* sourceName,
                                         const char* usbIdentifier, bool show, int selectIndex,
                                         const char* selectUsbIdentifier) {
    QX_LOG("Enter. index=%d, show=%s", index, show ? "true" : "false");
    if (show)
        AddVideoSource(index, sourceName, usbIdentifier, false);
    else
        RemoveVideoSourceAtIndex(index, true);
    QX_LOG("Enter. index=%d, pUsbIdentifier=%s", selectIndex, Text(selectUsbIdentifier));
    // Forced because the source list has just changed, so the selection must go out again even if
    // its index is the same.
    OnVideoInput(kFirstPrimaryButton + selectIndex, true);
    QX_LOG("%s", "Return. ");
}

void AuxVideoDialog::UpdateVideoSourceIdentifier(int index, const char* usbIdentifier) {
    if (!usbIdentifier) {
        QxhVerifyFail("pUSBIdentifier", __FILE__, __LINE__, nullptr);
        return;
    }
    // Just the stored identifier changes, and neither the page nor the video program is told.
    // RemoveVideoSource finds sources by it, so it has to be current before a removal by
    // identifier.
    std::unique_lock lock(m_sourcesLock);
    const auto found = m_sources.find(index);
    if (found == m_sources.end()) {
        QxhVerifyFail("iter != m_auxVideoSources.end()", __FILE__, __LINE__, nullptr);
        return;
    }
    found->second.usbIdentifier = usbIdentifier;
}

void AuxVideoDialog::ProcessCommandQueue() {
    // Works on a copy of each command, in the order the queue returned them.
    for (AuxVideoCommand command : AuxVideoCommandQueue::TakeCommandQueue()) {
        if (!command.text.empty()) ReadRobotText(command);
        // Taken after ReadRobotText, so that a string changed there cannot leave these pointers on
        // old storage. They are never null, so a missing text arrives at the methods as an empty
        // one.
        const char* name = command.name.c_str();
        const char* usb = command.usbIdentifier.c_str();
        switch (command.kind) {
            case 0:
                AddVideoSource(command.index, name, usb, command.secondary);
                break;
            case 1:
                // Goes by identifier; the command's index is not used.
                RemoveVideoSource(usb);
                break;
            case 2:
                RenameVideoSource(command.index, name, usb);
                break;
            case 3:
                if (command.secondary)
                    SelectVideoSourceSecondary(command.index);
                else
                    SelectVideoSource(command.index, usb);
                break;
            case 4:
                ShowHideVideoSource(command.index, name, usb, command.show, command.selectIndex,
                                    command.selectUsbIdentifier.c_str());
                break;
            case 5:
                UpdateVideoSourceIdentifier(command.index, usb);
                break;
            default:
                QX_LOG("Unknown auxiliary-video command %d skipped.", command.kind);
                break;
        }
    }
    // Runs on every call, even when there were no auxiliary-video commands.
    RunQueuedCommands();
}

// ---- selection ----

void AuxVideoDialog::OnPrimaryRadio(UINT id) {
    OnVideoInput(static_cast<int>(id), false);
}

void AuxVideoDialog::OnSecondaryRadio(UINT id) {
    OnVideoInputSecondary(static_cast<int>(id));
}

void AuxVideoDialog::OnVideoInput(int buttonId, bool force) {
    {
        std::shared_lock lock(m_sourcesLock);
        QX_LOG("Enter. nIDbutton=%d; m_auxVideoSources.length()=%d", buttonId,
               static_cast<int>(m_sources.size()));
    }
    // Ids outside the primary buttons are dropped before any state changes.
    if (buttonId < kFirstPrimaryButton || buttonId >= kFirstPrimaryButton + kMaxSources) return;
    const int i = buttonId - kFirstPrimaryButton;
    // A primary selection cancels a secondary that was waiting to be shown.
    m_pendingSecondary = -1;
    // Kept because the dual-video step below must know whether the primary is moving off the
    // secondary's source.
    const int oldPrimaryButton = m_primaryButton;
    m_primaryButton = buttonId;
    SelectPrimarySource(i, force);
    if (m_links.dualVideo()) {
        const int s = m_secondaryIndex;
        // One source is not shown in both views: the second view is switched off, but
        // m_secondaryIndex is kept. With primary 1 and secondary 2, choosing 2 posts kNoSource;
        // choosing 0 next finds that the old primary was 2 and activates secondary 2 again.
        if (i == s) {
            // The exception is source 0 when paired cameras are allowed: it may fill both views.
            if (i == 0 && s == 0 && m_pairedCamerasAllowed) {
                QX_LOG("%s", "Allowing both paired cameras to be selected at once");
            } else {
                QX_LOG(
                    "(dual video) user is switching primary source to the same source (%d) as "
                    "secondary.  Force second source inactive.",
                    i);
                m_links.postToVideo(kSelectSecondaryMessage, kNoSource);
            }
        } else if (oldPrimaryButton - kFirstPrimaryButton == s) {
            // The remembered secondary may have been removed while its view was off, so it is
            // checked before being activated.
            if (!HasSource(s)) {
                QX_LOG("%s",
                       "(dual video) secondary source is no longer the same as primary source, "
                       "but the secondary source is now gone.  Deactivating.");
                m_links.postToVideo(kSelectSecondaryMessage, kNoSource);
            } else {
                QX_LOG(
                    "(dual video) secondary source is no longer the same as primary source, so "
                    "activating secondary source (%d).",
                    s);
                SelectSecondary(kFirstSecondaryButton + s);
            }
        }
    }
    Json::Value value = SourceEvent(i);
    value["secondary"] = false;
    m_links.page.Event("/video/setActiveVideoSource", value);
    UpdateDualVideoTitles();
    QX_LOG("%s", "Return. ");
}

void AuxVideoDialog::SelectPrimarySource(int index, bool force) {
    // Force lifts the same-index test only; a negative or missing source is still ignored.
    if ((index != m_primaryIndex || force) && index >= 0 && HasSource(index)) {
        m_primaryIndex = index;
        // With no flagged camera the stored index is -1 and matches nothing.
        const bool flagged = m_flaggedIndex != -1 && index == m_flaggedIndex;
        // The index goes in the low 16 bits and 0x10000 marks the flagged camera, so flagged
        // source 2 is sent as 0x10002. The active camera is recorded even when the video program
        // is not running.
        if (m_links.videoProgramRunning())
            m_links.postToVideo(kSelectPrimaryMessage, (flagged ? 0x10000 : 0) | (index & 0xffff));
        m_links.setActiveCamera(index);
    }
    Repaint();
}

void AuxVideoDialog::OnVideoInputSecondary(int buttonId) {
    // Ids outside the last five radios count as the first source.
    const int s = buttonId > kFirstSecondaryButton && buttonId < kFirstSecondaryButton + kMaxSources
                      ? buttonId - kFirstSecondaryButton
                      : 0;
    const int p = m_primaryButton;
    // The two button blocks lie a fixed distance apart, so an id exactly that far from the
    // primary's means the same source.
    if (buttonId != p + (kFirstSecondaryButton - kFirstPrimaryButton)) {
        SelectSecondary(buttonId);
    } else if (buttonId == kFirstSecondaryButton && p == kFirstPrimaryButton &&
               m_pairedCamerasAllowed) {
        QX_LOG("%s", "Allowing both paired cameras to be selected at once");
        SelectSecondary(buttonId);
    } else {
        QX_LOG(
            "(dual video) user is switching secondary source to the same source (%d) as "
            "primary.  Force secondary source inactive.",
            s);
        // The choice is recorded although its view stays off, so that OnVideoInput can activate it
        // once the primary moves to another source.
        m_secondaryButton = buttonId;
        m_secondaryIndex = s;
        m_links.postToVideo(kSelectSecondaryMessage, kNoSource);
        Repaint();
    }
    Json::Value value = SourceEvent(s);
    value["secondary"] = true;
    m_links.page.Event("/video/setActiveVideoSource", value);
    UpdateDualVideoTitles();
}

void AuxVideoDialog::SelectSecondary(int buttonId) {
    const int index =
        buttonId > kFirstSecondaryButton && buttonId < kFirstSecondaryButton + kMaxSources
            ? buttonId - kFirstSecondaryButton
            : 0;
    // Index and button are set together, because removal compares the button while the titles and
    // OnVideoInput use the index. They are recorded even if the video program is not running. No
    // page event is sent from here.
    m_secondaryIndex = index;
    m_secondaryButton = buttonId;
    if (m_links.videoProgramRunning()) m_links.postToVideo(kSelectSecondaryMessage, index);
    Repaint();
}

void AuxVideoDialog::ClearActiveSelection() {
    // Forgets the secondary and leaves the primary as it is. Nothing is posted to the video
    // program, and the index of -1 makes UpdateDualVideoTitles do nothing.
    m_secondaryButton = 0;
    m_secondaryIndex = -1;
    Repaint();
}

void AuxVideoDialog::UpdateDualVideoTitles() {
    // Without a secondary there is no pair to title, and the page keeps what it has.
    if (m_secondaryIndex < 0) return;
    std::string primary = SourceName(m_primaryIndex);
    std::string secondary = SourceName(m_secondaryIndex);
    // A split type is added after the name, so "Input 1" with type "Left" would read "Input 1 -
    // Left"; an empty type adds nothing.
    if (!m_splitPrimaryType.empty()) primary += " - " + m_splitPrimaryType;
    if (!m_splitSecondaryType.empty()) secondary += " - " + m_splitSecondaryType;
    Json::Value value(Json::objectValue);
    value["primaryName"] = primary;
    value["secondaryName"] = secondary;
    m_links.page.Event("/video/setDualVideoTitles", value);
}
