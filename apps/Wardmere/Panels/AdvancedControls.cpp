/*
 * Builds a session's tab windows from the robot's configuration and keeps them in one map keyed by
 * tab id. Initialize decides which tabs exist; the Add functions make a window, or get it from a
 * factory, and hand it to AddTab, which creates the native window, stores it and announces the tab
 * to the page. Stethoscopes and some page-drawn tabs have no window here and are just announced.
 * The map's lock is held for lookups and swaps but not while a window is destroyed, because
 * destruction may look tabs up through the callbacks the constructor installs.
 */
#include "apps/Wardmere/Panels/AdvancedControls.h"

#include <json/json.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/QxRobotConfig.h"
#include "Gallwent/GallwentProxy.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Panels/AdvancedControlTabFactories.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/Panels/AuxVideoDialog.h"
#include "apps/Wardmere/Panels/HandsetDialog.h"
#include "apps/Wardmere/Panels/HandsetTabLookup.h"
#include "apps/Wardmere/Stethoscope/Stethoscope.h"
#include "apps/Wardmere/Stethoscope/StethoscopeFactory.h"
#include "apps/Wardmere/Stethoscope/StethoscopeGlobals.h"
#include "mfc/Dialog.h"
#include "shared/lib/Brisolt/IniUtils.h"

using namespace advanced_controls;

namespace {
constexpr int kCartRobotType = 4;
constexpr int kNetworkTabControlId = 321;
constexpr int kAuxVideoTemplate = 166;
constexpr int kHandsetTemplate = 170;
constexpr int kStrokeImagesTemplate = 212;

// Ties a device name from the robot's configuration to the type the stethoscope factory takes and
// to the page tab shown for it.
struct StethoscopeDevice {
    const char* deviceName;
    int type;
    int pageTab;
};
constexpr StethoscopeDevice kStethoscopes[] = {
    {"PCPStethoscope", StethoscopeFactory::kPcpType, kPcpStethoscopeTab},
    {"EkoStethoscope", StethoscopeFactory::kEkoType, kEkoStethoscopeTab},
};

// The match is exact, case included. The result points into the static table, so it stays valid;
// null means the name is no stethoscope, which Initialize uses for ordering and AddDeviceWindow
// for choosing a branch.
const StethoscopeDevice* FindStethoscope(const std::string& deviceName) {
    for (const StethoscopeDevice& s : kStethoscopes)
        if (deviceName == s.deviceName) return &s;
    return nullptr;
}
}  // namespace

// The robot configuration is held by reference and must outlive the panel.
AdvancedControls::AdvancedControls(CWnd* parent, const QxRobotConfig& robotConfig, Links links)
    : m_parent(parent), m_robotConfig(robotConfig), m_links(std::move(links)) {
    // Both lookups capture this object, so the destructor has to withdraw them. The handset lookup
    // gives null when that tab is missing or its window is of another class.
    SetTabLookup([this](int tabId) { return GetDialog(tabId); });
    SetHandsetTabLookup([this] { return GetDialogAs<HandsetDialog>(kHandsetTab); });
}

AdvancedControls::~AdvancedControls() {
    QX_LOG("%s", "Enter. ");
    // The lookups go before the windows, so that code looking for a tab during teardown no longer
    // comes here.
    SetTabLookup(nullptr);
    SetHandsetTabLookup(nullptr);
    std::map<int, std::unique_ptr<CWnd>> tabs;
    {
        // The windows move to a local map under the lock and are destroyed after it is released. A
        // GetDialog call arriving meanwhile finds an empty map, and one made from a window's own
        // destructor does not deadlock on the non-recursive mutex.
        std::lock_guard hold(m_tabsLock);
        tabs.swap(m_tabs);
    }
    for (auto& [tabId, window] : tabs) {
        if (!window) continue;
        QX_LOG("Deleting Tab Window: %d", tabId);
        window.reset();
    }
    QX_LOG("%s", "Return. ");
}

void AdvancedControls::Initialize(bool guest) {
    QX_LOG("%s", "Initializing advanced controls...");
    // Comes first and also makes its tab the active one. Both conditions must hold, and the
    // endpoint is asked only for a robot that has stroke images.
    if (!guest && m_robotConfig.HasStrokeImages() && IsDualVideoSupported()) AddStrokeImagesTab();
    ShowAdvancedControlTab(kAlwaysShownTab);
    if (!guest) {
        if (m_links.systemSwitch("ShowScreenShareTab")) ShowAdvancedControlTab(kScreenShareTab);
        if (m_links.systemSwitch("ShowPhysAugTab")) ShowAdvancedControlTab(kPhysAugTab);
        const bool audioTab = m_robotConfig.HasAudioAdvancedControlTab();
        if (audioTab) AddAudioWindow();
        const auto& names = m_robotConfig.GetDeviceNames();
        const auto& configs = m_robotConfig.GetDeviceConfigs();
        if (names.size() != configs.size())
            QX_LOG("WARNING: Device info count mismatch: %zu name list ; %zu config list",
                   names.size(), configs.size());
        // Stethoscopes first (the last listed at the very front), the others in their order.
        std::deque<std::pair<std::string, std::string>> order;
        // Stops at the shorter list, so on a count mismatch the surplus entries are dropped rather
        // than read past the end.
        for (std::size_t i = 0; i < std::min(names.size(), configs.size()); ++i) {
            // A robot with an audio tab gets no handset tab.
            if (names[i] == "Handset" && audioTab) continue;
            // Pushing to the front reverses the stethoscopes among themselves: AuxVideo,
            // PCPStethoscope, Handset, EkoStethoscope is handled as EkoStethoscope,
            // PCPStethoscope, AuxVideo, Handset when there is no audio tab.
            if (FindStethoscope(names[i]))
                order.emplace_front(names[i], configs[i]);
            else
                order.emplace_back(names[i], configs[i]);
        }
        for (const auto& [name, config] : order) AddDeviceWindow(name, config);
    }
    AddNetworkTab();
    // Set last, so IsInitialized does not report true while tabs are still being added.
    m_initialized = true;
    QX_LOG("%s", "Advanced controls initialized.");
}

// The map keeps ownership. The lock covers the lookup alone, so the pointer is good only until the
// tab is replaced or the panel is destroyed.
CWnd* AdvancedControls::GetDialog(int tabId) const {
    std::lock_guard hold(m_tabsLock);
    const auto found = m_tabs.find(tabId);
    return found == m_tabs.end() ? nullptr : found->second.get();
}

void AdvancedControls::AddTab(int tabId, std::unique_ptr<CWnd> window, int controlId,
                              int templateId) {
    if (!window) return;
    // A nonzero template takes the dialog path and leaves controlId unused; zero makes a plain
    // child window of no size with that control id. If creation fails this is logged, and the
    // window object is still stored and announced.
    if (templateId) {
        auto* dialog = dynamic_cast<CDialog*>(window.get());
        if (!dialog || !dialog->Create(static_cast<UINT>(templateId), m_parent))
            QX_LOG("ERROR: tab %d could not be made from its template %d.", tabId, templateId);
    } else if (!window->Create(nullptr, "", WS_CHILD, RECT{0, 0, 0, 0}, m_parent,
                               static_cast<UINT>(controlId))) {
        QX_LOG("ERROR: tab %d could not be made as a child window.", tabId);
    }
    std::unique_ptr<CWnd> replaced;
    {
        std::lock_guard hold(m_tabsLock);
        // For a new id the map makes an empty slot, so nothing is replaced; for a known id the old
        // window comes out here.
        replaced = std::exchange(m_tabs[tabId], std::move(window));
    }
    replaced.reset();  // outside the lock: its destruction may look tabs up
    ShowAdvancedControlTab(tabId);
}

// Sends the event without looking in the map, which is why tabs that have no native window can use
// it too.
void AdvancedControls::ShowAdvancedControlTab(int tabId) {
    Json::Value value(Json::objectValue);
    value["tabId"] = tabId;
    value["visible"] = true;
    m_links.page.Event(kShowTabEvent, value);
}

// Tells the page alone and leaves the native window as it is. For tab 6 and true the script is
// "enableAdvancedControlTab(6, true);".
void AdvancedControls::EnableAdvancedControlTab(int tabId, bool enable) {
    m_links.page.Call("enableAdvancedControlTab(" + std::to_string(tabId) + ", " +
                      (enable ? "true" : "false") + ");");
}

// A tab the factory cannot make is skipped, with its page call.
void AdvancedControls::AddAudioWindow() {
    // Remote type 4 with model 1 or 2 takes template 290, type 4 with another model 292, and other
    // remote types 305. The numbers must equal the ids the audio templates are registered under,
    // since AddTab creates the dialog from them.
    const bool cart = m_robotConfig.getRemoteType() == kCartRobotType;
    const int model = m_robotConfig.GetModelField();
    if (cart && (model == 1 || model == 2)) {
        std::unique_ptr<CWnd> tab = MakeAudioTab(AudioTabKind::kTessalyV1Cart);
        if (!tab) return;
        QX_LOG("addAudioWindow(type=CART, Tessaly V1.x), %d", 290);
        AddTab(kAudioTab, std::move(tab), 0, 290);
    } else if (cart) {
        std::unique_ptr<CWnd> tab = MakeAudioTab(AudioTabKind::kTessalyV2Cart);
        if (!tab) return;
        QX_LOG("addAudioWindow(type=CART, Tessaly V2), %d", 292);
        AddTab(kAudioTab, std::move(tab), 0, 292);
        // Follows AddTab, so the page has already been told of the tab when this call reaches it.
        m_links.page.Call("setYVTessalyV2Audio();");
    } else {
        std::unique_ptr<CWnd> tab = MakeAudioTab(AudioTabKind::kTransport);
        if (!tab) return;
        QX_LOG("addAudioWindow(type=YV_TRANSPORT), %d", 305);
        AddTab(kAudioTab, std::move(tab), 0, 305);
        m_links.page.Call("setYVPellorAudio();");
    }
}

void AdvancedControls::AddDeviceWindow(const std::string& deviceName,
                                       const std::string& configText) {
    QX_LOG("addDeviceWindow() deviceName=<%s> configString=<%s>", deviceName.c_str(),
           configText.c_str());
    if (const StethoscopeDevice* stethoscope = FindStethoscope(deviceName)) {
        {
            // Held over both creation and Initialize, so other holders of the mutex do not meet a
            // stethoscope between the two. The tab is announced after the release, whether or not
            // one was made.
            std::lock_guard hold(g_stethoscopeMutex);
            if (auto made =
                    StethoscopeFactory::CreateStethoscope(stethoscope->type, m_links.stethoscope))
                made->Initialize();
        }
        ShowAdvancedControlTab(stethoscope->pageTab);
    } else if (deviceName == "AuxVideo") {
        // A copy, because the links are moved into the dialog while the panel's own must serve
        // later calls.
        AuxVideoDialog::Links links = m_links.auxVideo;
        links.page = m_links.page;
        AddTab(kAuxVideoTab,
               std::make_unique<AuxVideoDialog>(configText.c_str(), nullptr, std::move(links)), 0,
               kAuxVideoTemplate);
    } else if (deviceName == "Handset") {
        // The dialog works on both states; if either is absent, no handset tab is made.
        if (g_handsetState && g_stethoscopeState) {
            HandsetDialog::Links links = m_links.handset;
            links.page = m_links.page;
            AddTab(kHandsetTab,
                   std::make_unique<HandsetDialog>(g_handsetState, g_stethoscopeState, nullptr,
                                                   std::move(links)),
                   0, kHandsetTemplate);
        }
    } else {
        QX_LOG("Unknown device: %s", deviceName.c_str());
    }
}

void AdvancedControls::AddStrokeImagesTab() {
    std::unique_ptr<CWnd> tab = MakeStrokeImagesTab(m_links.strokeImages);
    if (!tab) return;
    AddTab(kStrokeImagesTab, std::move(tab), 0, kStrokeImagesTemplate);
    ShowAdvancedControlTab(kStrokeImagesTab);
    m_links.page.Call("setActiveAdvancedControlTab(" + std::to_string(kStrokeImagesTab) + ");");
}

void AdvancedControls::AddNetworkTab() {
    // Template 0 selects AddTab's child-window path, where the control id counts.
    if (std::unique_ptr<CWnd> tab = MakeNetworkTab(m_links.network))
        AddTab(kNetworkTab, std::move(tab), kNetworkTabControlId, 0);
}

bool AdvancedControls::IsDualVideoSupported() const {
    return m_links.dualVideoSupported();
}
