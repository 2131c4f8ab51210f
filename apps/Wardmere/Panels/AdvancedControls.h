#pragma once
// The advanced-controls panel of a session: the native tab windows that go with the connected
// robot (network, auxiliary video, handset, stroke images, audio lines), children of the main
// view. The page draws the tab strip; the panel tells it which tabs exist (page events), which
// are enabled (page calls), and makes the robot's stethoscope when the robot lists one.
// While a panel exists, other code finds its tabs through advanced_controls::FindTab and
// FindHandsetTab; its destruction puts back the lookups that find nothing.
//
// Made, initialised and destroyed on the UI thread by the main view. GetDialog is also called
// from the SIP manager's thread (device and input-panel messages), which only posts to what
// it finds.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/Panels/NetworkWnd.h"
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"
#include "apps/Wardmere/Stethoscope/StethoscopeContext.h"

class CWnd;
class QxRobotConfig;

class AdvancedControls {
public:
    static constexpr const char* kShowTabEvent = "/advanced_controls/show_advanced_control_tab";

    // What the panel and the tabs it makes reach outside themselves; the composition root makes
    // the running program's, which the main view hands to each panel it makes.
    struct Links : LinkSet {
        Links() : LinkSet("AdvancedControls::Links") {}

        SessionOutputs page;
        // A bool of the main INI's "System" section (false when missing).
        WM_LINK(bool(const char* key), systemSwitch);
        // The connected endpoint can show two videos and the user interface is the standard one.
        WM_LINK(bool(), dualVideoSupported);
        // The tabs' and the stethoscope's (a device tab's page is the panel's).
        AuxVideoDialog::Links auxVideo;
        HandsetDialog::Links handset;
        NetworkWnd::Links network;
        StrokeEntryDlg::Links strokeImages;
        StethoscopeContext stethoscope;
    };

    AdvancedControls(CWnd* parent, const QxRobotConfig& robotConfig, Links links);
    ~AdvancedControls();
    AdvancedControls(const AdvancedControls&) = delete;
    AdvancedControls& operator=(const AdvancedControls&) = delete;

    // guest: the station joined a multi-party session as a guest; it gets only the
    // always-shown page tab and the network tab.
    void Initialize(bool guest);
    bool IsInitialized() const { return m_initialized.load(); }

    // Null when there is no such tab.
    CWnd* GetDialog(int tabId) const;
    template <class Tab>
    Tab* GetDialogAs(int tabId) const {
        return dynamic_cast<Tab*>(GetDialog(tabId));
    }

    // Creates the window (from its template, or as a child with controlId), keeps it under the
    // id (a window there before is destroyed) and announces the tab.
    void AddTab(int tabId, std::unique_ptr<CWnd> window, int controlId, int templateId);
    void ShowAdvancedControlTab(int tabId);
    void EnableAdvancedControlTab(int tabId, bool enable);
    void AddAudioWindow();
    void AddDeviceWindow(const std::string& deviceName, const std::string& configText);
    void AddStrokeImagesTab();
    void AddNetworkTab();
    bool IsDualVideoSupported() const;

private:
    CWnd* m_parent;
    const QxRobotConfig& m_robotConfig;
    Links m_links;
    mutable std::mutex m_tabsLock;  // guards m_tabs: GetDialog comes from the SIP thread too
    std::map<int, std::unique_ptr<CWnd>> m_tabs;
    std::atomic<bool> m_initialized{false};
};
