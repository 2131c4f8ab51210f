#pragma once
// The auxiliary-video tab (advanced-controls tab 1): the robot's video sources besides its
// main camera (fixed cameras of the robot's configuration, USB cameras plugged in during the
// session). It tells the page about the sources, tells the video program which source is the
// primary and, in dual video, the secondary one, and keeps the two selections consistent.
// It is also the media engine's command queue for those sources: the robot's input-panel
// commands and the page's video-input choices reach it as queued commands.
//
// Threads: the queue operations run on the UI thread, which runs the queue (the robot's
// commands are queued on the SIP manager's message thread, which hands the run over); the
// source map is still guarded by a reader/writer lock for the engine's readers, and page events
// and video-program messages go out after it is released. Everything else is the UI thread's.

#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "Farrowby/AuxVideoCommandQueue.h"
#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Panels/AdvancedDlg.h"

class AuxVideoDialog : public AdvancedDlg, public AuxVideoCommandQueue {
public:
    static constexpr UINT IDD = 166;
    static constexpr int kFirstPrimaryButton = 1565;    // ... 1570
    static constexpr int kFirstSecondaryButton = 1667;  // ... 1672
    static constexpr int kMaxSources = 6;
    static constexpr int kSingleViewRadio = 1673;
    static constexpr int kDualViewRadio = 1674;
    static constexpr int kSingleViewCommand = 1638;  // no control: sent to itself
    static constexpr int kDualViewCommand = 1639;
    static constexpr int kHomeButton = 1650;
    static constexpr int kResetButton = 1651;
    static constexpr int kPrimaryGroup = 1758;
    static constexpr int kSecondaryGroup = 1759;

    // Messages to the video program.
    static constexpr int kSelectPrimaryMessage = 12;
    static constexpr int kSelectSecondaryMessage = 13;
    static constexpr int kSourceListChangedMessage = 44;
    static constexpr int kDualViewMessage = 5;
    static constexpr LPARAM kNoSource = 0xffff;

    // What the tab reaches outside itself (the composition root makes the program's).
    struct Links : LinkSet {
        Links() : LinkSet("AuxVideoDialog::Links") {}

        SessionOutputs page;
        WM_LINK(bool(), videoProgramRunning);
        WM_LINK(void(int message, LPARAM value), postToVideo);
        WM_LINK(void(int message, LPARAM value), sendToVideo);
        WM_LINK(bool(), mainVideoDisplayed);
        WM_LINK(bool(), pellorRobot);
        // The main view: whether it exists, its dual-video and alternate-interface states.
        WM_LINK(bool(), viewExists);
        WM_LINK(bool(), dualVideo);
        WM_LINK(bool(), alternateInterface);
        // sendVideoSizes and SetDualVideo together.
        WM_LINK(void(bool on), setDualVideo);
        // The main frame's remote camera index follows the primary source.
        WM_LINK(void(int index), setActiveCamera);
    };

    AuxVideoDialog(const char* configText, CWnd* parent, Links links);
    ~AuxVideoDialog() override;

    BOOL Create(CWnd* parent) { return CDialog::Create(IDD, parent); }
    BOOL OnInitDialog() override;

    // ---- the media engine's command queue ----
    void AddVideoSource(int index, const char* sourceName, const char* usbIdentifier,
                        bool showAsSecondary) override;
    void RemoveVideoSource(const char* usbIdentifier) override;
    void RenameVideoSource(int index, const char* sourceName, const char* usbIdentifier) override;
    void SelectVideoSource(int index, const char* usbIdentifier) override;
    void SelectVideoSourceSecondary(int index) override;
    void ShowHideVideoSource(int index, const char* sourceName, const char* usbIdentifier,
                             bool show, int selectIndex, const char* selectUsbIdentifier) override;
    void UpdateVideoSourceIdentifier(int index, const char* usbIdentifier) override;
    // Runs the engine's pending commands (the robot's and the page's), in their order, then
    // anything queued on this tab itself.
    void ProcessCommandQueue();

    // ---- window commands ----
    void OnVideoInput(int buttonId, bool force);
    void OnVideoInputSecondary(int buttonId);
    afx_msg void OnPrimaryRadio(UINT id);
    afx_msg void OnSecondaryRadio(UINT id);
    afx_msg void OnSingleView();
    afx_msg void OnDualView();
    afx_msg void OnPaint();

    // ---- for the frame, the view and the page functions ----
    void SetDualVideoAllowed(bool allowed);
    void ForceDualVideoMode(bool enter, bool forced, int secondaryIndex);
    void SelectDefaultSecondarySource();
    void ClearActiveSelection();
    void SetNightModeState(int cameraIndex, bool enabled);
    void SetSplitPairedCameraNames(const std::string& primaryType,
                                   const std::string& secondaryType);
    void SetPairedCamerasAllowed(bool allowed) { m_pairedCamerasAllowed = allowed; }
    std::vector<std::string> GetVideoSourceNames() const;
    bool FindVideoSourceIndexByIdentifier(const std::string& usbIdentifier, short* index) const;
    BYTE GetActiveDualVideoCamera() const;
    void SetActiveDualVideoCamera(BYTE camera);

    // The selected source of the primary view (secondary false) or of the secondary view.
    int GetSelectedVideoSource(bool secondary) const {
        return secondary ? m_secondaryIndex : m_primaryIndex;
    }
    int GetFlaggedCameraIndex() const { return m_flaggedIndex; }
    bool DualViewChecked() const { return m_dualViewChecked; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    struct Source {
        std::string name;
        std::string usbIdentifier;
    };

    void RemoveVideoSourceAtIndex(int index, bool programmatic);
    void SelectPrimarySource(int index, bool force);
    void SelectSecondary(int buttonId);
    int FindOtherSource(int avoid, bool strict) const;
    bool HasSource(int index) const;
    std::string SourceName(int index) const;
    void UpdateDualVideoTitles();
    void EnableAllDualVideoSources();
    void UpdateDualVideoEnables();
    void CheckViewRadio(bool dual);
    void ShowViewControls(bool show);
    void Repaint();
    void SendEnable(int index, bool secondary, bool enable);
    // The page event's value that names a source: {"auxIndex": index}.
    static Json::Value SourceEvent(int index);

    int m_primaryIndex = 0;
    int m_secondaryIndex = -1;
    int m_primaryButton = kFirstPrimaryButton;
    int m_secondaryButton = 0;
    std::map<int, Source> m_sources;
    int m_flaggedIndex = -1;
    int m_pendingSecondary = -1;
    BYTE m_activeDualVideoCamera = 0;
    bool m_pairedCamerasAllowed = false;
    std::string m_splitPrimaryType;
    std::string m_splitSecondaryType;
    mutable std::shared_mutex m_sourcesLock;  // guards m_sources
    bool m_dualViewChecked = false;
    bool m_viewControlsVisible = false;
    Links m_links;
};
