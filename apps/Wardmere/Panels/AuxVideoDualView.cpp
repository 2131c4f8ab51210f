// The auxiliary video panel's dual view: which sources may show as the second picture, the
// single/dual view switch, night mode and the paired cameras' names.
#include <json/json.h>

#include <mutex>

#include "Anvelle/Logger.h"
#include "Anvelle/Verify.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"

void AuxVideoDialog::SendEnable(int index, bool secondary, bool enable) {
    Json::Value value = SourceEvent(index);
    value["secondary"] = secondary;
    value["enable"] = enable;
    m_links.page.Event("/video/enableDualVideoSrc", value);
}

void AuxVideoDialog::EnableAllDualVideoSources() {
    std::vector<int> indices;
    {
        std::shared_lock lock(m_sourcesLock);
        for (const auto& entry : m_sources) indices.push_back(entry.first);
    }
    for (const int index : indices) {
        SendEnable(index, false, true);
        SendEnable(index, true, true);
    }
}

void AuxVideoDialog::UpdateDualVideoEnables() {
    std::vector<int> indices;
    {
        std::shared_lock lock(m_sourcesLock);
        for (const auto& entry : m_sources) indices.push_back(entry.first);
    }
    const bool pellor = m_links.pellorRobot();
    const auto paired = [](int index) { return index == 2 || index == 3; };
    for (const int k : indices) {
        // The current secondary source can't also be the primary. On a Pellor robot sources 2 and
        // 3 exclude each other too: with 2 as the secondary, both 2 and 3 are disabled as primary,
        // while on another robot only 2 is. A secondary of -1 is not one of the pair, so it never
        // triggers that exclusion.
        const bool enable =
            k != m_secondaryIndex && !(pellor && paired(k) && paired(m_secondaryIndex));
        SendEnable(k, false, enable);
    }
}

void AuxVideoDialog::CheckViewRadio(bool dual) {
    // The flag is set before the window test, so DualViewChecked() gives the right answer even
    // while the tab has no window.
    m_dualViewChecked = dual;
    if (!m_hWnd) return;
    CheckDlgButton(kSingleViewRadio, dual ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(kDualViewRadio, dual ? BST_CHECKED : BST_UNCHECKED);
}

void AuxVideoDialog::ShowViewControls(bool show) {
    m_viewControlsVisible = show;
    if (!m_hWnd) return;
    for (const int id : {kPrimaryGroup, kSecondaryGroup, kSingleViewRadio, kDualViewRadio})
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void AuxVideoDialog::OnDualView() {
    if (!m_links.viewExists() || m_links.dualVideo() || m_links.alternateInterface()) return;
    // Dual video has to be on before SelectDefaultSecondarySource runs, because that method
    // returns at once while dualVideo() is false.
    m_links.setDualVideo(true);
    m_links.postToVideo(kDualViewMessage, 1);
    SelectDefaultSecondarySource();
    Repaint();
}

void AuxVideoDialog::OnSingleView() {
    if (!m_links.dualVideo()) return;
    // The two button ranges lie 102 apart, so this asks whether both views show the same source:
    // secondary 1669 less 102 is 1567, which is source 2 in both. The primary is then selected
    // again with force, while dual video is still on. A secondary button of 0 gives -102 and never
    // matches.
    if (m_secondaryButton - (kFirstSecondaryButton - kFirstPrimaryButton) == m_primaryButton)
        SelectPrimarySource(m_primaryIndex, true);
    m_links.setDualVideo(false);
    m_links.postToVideo(kDualViewMessage, 0);
    Repaint();
}

void AuxVideoDialog::SelectDefaultSecondarySource() {
    if (!m_links.dualVideo()) return;
    UpdateDualVideoEnables();
    // A source requested through ForceDualVideoMode goes first. It is cleared before it is
    // selected, so it counts once; while its source is not in the list, it stays pending for a
    // later call and another source is tried instead.
    if (m_pendingSecondary >= 0 && HasSource(m_pendingSecondary)) {
        const int pending = std::exchange(m_pendingSecondary, -1);
        OnVideoInputSecondary(kFirstSecondaryButton + pending);
        return;
    }
    const int other = FindOtherSource(m_primaryIndex, true);
    // A negative result means there is no other source, and the secondary selection stays as it
    // was.
    if (other >= 0) OnVideoInputSecondary(kFirstSecondaryButton + other);
}

void AuxVideoDialog::ForceDualVideoMode(bool enter, bool forced, int secondaryIndex) {
    if (enter) {
        if (m_viewControlsVisible || forced) {
            CheckViewRadio(true);
            // Stored before OnDualView, which picks it up through SelectDefaultSecondarySource. A
            // negative index leaves an earlier request in place.
            if (secondaryIndex >= 0) m_pendingSecondary = secondaryIndex;
            OnDualView();
        }
        m_links.page.Call(std::string("forcedDualVideo(") + (forced ? "true" : "false") + ");");
    } else {
        // Reset here because OnSingleView returns early when dual video is already off, and it
        // does not touch the radio buttons itself.
        CheckViewRadio(false);
        OnSingleView();
        m_links.page.Call("forcedLeaveDualVideo();");
    }
}

void AuxVideoDialog::SetDualVideoAllowed(bool allowed) {
    if (allowed)
        UpdateDualVideoEnables();
    else
        ForceDualVideoMode(false, false, -1);
    m_links.page.Call(std::string("setDualVideoAllowed(") + (allowed ? "true" : "false") + ");\n");
    // Besides showing or hiding the controls, this sets the flag by which ForceDualVideoMode
    // decides whether an unforced request may enter dual view.
    ShowViewControls(allowed);
}

void AuxVideoDialog::SetNightModeState(int cameraIndex, bool enabled) {
    if (cameraIndex < 0) {
        QxhVerifyFail("cameraIndex >= 0", __FILE__, __LINE__, nullptr);
        QX_LOG("ERROR: Invalid camera index: %d", cameraIndex);
        return;
    }
    Json::Value value(Json::objectValue);
    value["cameraIndex"] = cameraIndex;
    value["nightModeEnabled"] = enabled;
    m_links.page.Event("/video/updateNightMode", value);
}

void AuxVideoDialog::SetSplitPairedCameraNames(const std::string& primaryType,
                                               const std::string& secondaryType) {
    m_splitPrimaryType = primaryType;
    m_splitSecondaryType = secondaryType;
    Json::Value value(Json::objectValue);
    value["primaryType"] = primaryType;
    value["secondaryType"] = secondaryType;
    m_links.page.Event("/video/setSplitPairedCameraNames", value);
    UpdateDualVideoTitles();
}

std::vector<std::string> AuxVideoDialog::GetVideoSourceNames() const {
    std::shared_lock lock(m_sourcesLock);
    std::vector<std::string> names;
    // Names come in ascending index order, but a position in the result is not a source index:
    // sources 0 and 3 end up at positions 0 and 1.
    for (const auto& entry : m_sources) names.push_back(entry.second.name);
    return names;
}

bool AuxVideoDialog::FindVideoSourceIndexByIdentifier(const std::string& usbIdentifier,
                                                      short* index) const {
    std::shared_lock lock(m_sourcesLock);
    for (const auto& [i, source] : m_sources) {
        // The match is exact and case-sensitive, and the lowest index wins among duplicates. An
        // empty identifier matches the first source that has none. When nothing matches, *index is
        // left untouched.
        if (source.usbIdentifier != usbIdentifier) continue;
        if (index) *index = static_cast<short>(i);
        return true;
    }
    return false;
}

BYTE AuxVideoDialog::GetActiveDualVideoCamera() const {
    if (!m_links.dualVideo())
        QxhVerifyFail("g_pMainView && g_pMainView->GetDualVideo()", __FILE__, __LINE__, nullptr);
    return m_activeDualVideoCamera;
}

void AuxVideoDialog::SetActiveDualVideoCamera(BYTE camera) {
    if (!m_links.dualVideo())
        QxhVerifyFail("g_pMainView && g_pMainView->GetDualVideo()", __FILE__, __LINE__, nullptr);
    m_activeDualVideoCamera = camera;
}
