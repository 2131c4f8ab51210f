/*
 * Runs the network tab from two timers. Every 100 ms a tick sends pending video mode and bandwidth
 * choices to the video program, copies its statistics from shared memory and shows them on the
 * page at a slower rate; every second another tick reads the signal strength. Choices from the
 * page only set members, which the next tick picks up. A bandwidth preference first passes a
 * question on its own thread and returns to the UI thread through ApplyConfirmedBandwidth.
 */
#include "apps/Wardmere/Panels/NetworkWnd.h"

#include <json/json.h>
#include <strings.h>

#include "Anvelle/Logger.h"
#include "Brisolt/IniUtils.h"
#include "Cindral/ClampLimitsFactory.h"
#include "Cindral/QxUtil.h"
#include "Cindral/ShareData.h"
#include "Gallwent/Gallwent.h"
#include "Gallwent/GallwentProxy.h"
#include "Jandrel/Jandrel.h"
#include "Kestwin/ExecuteJavascript.h"
#include "Mervalt/Mervalt.h"
#include "apps/Wardmere/Core/JsLiteral.h"
#include "apps/Wardmere/Core/OwnedThreads.h"
#include "apps/Wardmere/Core/UiDispatcher.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UserAgentInfo.h"
#include "apps/Wardmere/Foundation/UserPreferences.h"
#include "apps/Wardmere/Panels/AdvancedControlTabs.h"
#include "apps/Wardmere/RobotControl/LastOutboundConnection.h"
#include "mfc/WinApp.h"
#include "mfc/WndClassRegistration.h"
#include "shared/lib/Brisolt/IniUtils.h"
#include "win32/Clock.h"

BEGIN_MESSAGE_MAP(NetworkWnd, QXHWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_COMMAND(NetworkWnd::kSmoothMotionCommand, &NetworkWnd::OnVideoModeCommand)
ON_COMMAND(NetworkWnd::kSharpImageCommand, &NetworkWnd::OnVideoModeCommand)
END_MESSAGE_MAP()

namespace {
// The index is the mode number kept in m_videoMode and posted to the video program: 0 for
// smooth-motion, 1 for sharp-image.
constexpr const char* kVideoModeNames[] = {"smooth-motion", "sharp-image"};
constexpr int kPartnerInterface = 1;  // its theme offers no bandwidth choice

// GetNetworkTypesText looks for the "?" given here to recognize an unknown robot network type.
std::string VideoIniSetup(const char* key) {
    std::string value;
    IniUtils::ReadValue<std::string>(IniUtils::IniFile::GetVideoIniPath(), "Setup", key, &value,
                                     std::string("?"), 1024);
    return value;
}

Json::Value Member(const char* name, bool value) {
    Json::Value object(Json::objectValue);
    object[name] = value;
    return object;
}

// Counts from system start, so a change of the wall clock does not disturb the elapsed time.
std::uint64_t NowSeconds() {
    return GetTickCount64() / 1000;
}

// UI thread: the answer of the confirmation reaches the page and the tab, when the panel still
// has its network tab.
void ApplyBandwidthPreference(const std::string& name) {
    NetworkWnd* tab = advanced_controls::FindTabAs<NetworkWnd>(advanced_controls::kNetworkTab);
    if (tab) tab->ApplyConfirmedBandwidth(name);
}

// Its own thread: the question is modal there, so it must not hold up the UI thread; the
// answer goes back to the UI thread, the only one that touches the panel.
void ConfirmBandwidthPreference(std::string name) {
    // Dynamic needs no question. Refusing a fixed choice does not keep the earlier one: Cancel on
    // "Fixed Low" applies Dynamic.
    if (name != NetworkWnd::kDynamicBandwidth &&
        AfxMessageBox(NetworkWnd::kOverrideQuestion, MB_OKCANCEL) != IDOK)
        name = NetworkWnd::kDynamicBandwidth;
    if (!UiDispatcher::Post([name] { ApplyBandwidthPreference(name); }))
        QX_LOG("No UI thread: the bandwidth preference %s is not applied.", name.c_str());
}
}  // namespace

// The first number is the receive limit and the second the send limit, in kbps; -1 stands for no
// fixed limit. An index outside 1 to 4 gives Dynamic. "Fixed Lowest" asks the clamp limits at each
// call, so a changed limit shows up in the next tick's comparison and is sent again.
NetworkWnd::BandwidthChoice NetworkWnd::Choice(int index) {
    switch (index) {
        case 1:
            return {"Fixed High", 700, 700, 64};
        case 2:
            return {"Fixed Medium", 350, 350, 65};
        case 3:
            return {"Fixed Low", 250, 250, 66};
        case 4: {
            const ClampLimits limits = ClampLimitsFactory::Instance().Get();
            return {"Fixed Lowest", static_cast<int>(limits.lowestReceiveKbps),
                    static_cast<int>(limits.lowestSendKbps), 67};
        }
        default:
            return {kDynamicBandwidth, -1, -1, 63};
    }
}

NetworkWnd::NetworkWnd(Links links)
    : m_links(std::move(links)),
      m_createdSeconds(NowSeconds()),
      m_elapsedText(QxUtil::convertElapsedTimeToString(0)) {
    // The video program fills these afresh for this session.
    ShareDataAutoMutex lock;
    if (SharedInfo* shared = lock.Get()) {
        // Each slot is 8 bytes, so one 64-bit zero clears both the value and its valid flag;
        // figures of an earlier session then read as invalid.
        for (size_t i = 0; i < SharedInfo::kSessionStatisticCount; ++i)
            shared->Write<std::uint64_t>(SharedInfo::kSessionStatistics + 8 * i, 0);
        shared->Write<unsigned char>(SharedInfo::kVideoModeEnabled, 0);
    }
}

NetworkWnd::~NetworkWnd() {
    QX_LOG("%s", "NetworkWnd::~NetworkWnd Enter. ");
    QX_LOG("%s", "NetworkWnd::~NetworkWnd Return. ");
}

BOOL NetworkWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!QXHWnd::PreCreateWindow(cs)) return FALSE;
    // Clicks on the tab are never double clicks: a class of its own without them.
    if (!cs.lpszClass || !*cs.lpszClass || std::string(cs.lpszClass) == AFX_WND_CLASS) {
        // Only a missing or default class is replaced; any other class name already chosen stands.
        AfxRegisterNamedWndClass(kWindowClass);
        cs.lpszClass = kWindowClass;
    }
    return TRUE;
}

int NetworkWnd::OnCreate(LPCREATESTRUCT cs) {
    // Passing on -1 makes the window creation fail, before any timer is started.
    if (QXHWnd::OnCreate(cs) == -1) return -1;
    SetTimer(kStatisticsTimer, 100, nullptr);
    SetTimer(kSignalTimer, 1000, nullptr);
    const int role = Gallwent::Inst().GetSessionRole();
    if (GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip()) {
        UserAgentInfo peer;
        if (sip->GetPeerUserAgentInfo(peer))
            m_peerAcceptsVideoMode =
                peer.type == EndpointType_HelmsteadWindows || peer.type == EndpointType_YVEndpoint;
    }
    // Only role 1 with a suitable peer sets up the video mode on the page. Showing the selector
    // further depends on the preference and the interface type, while enabling it does not.
    if (role == 1 && m_peerAcceptsVideoMode) {
        m_links.page.Call("setNetworkVideoMode('smooth-motion');");
        const UserPreferences* preferences = GetUserPreferences();
        if (preferences && preferences->advancedVideoControls &&
            g_stationConfig.getUserInterfaceType() != kPartnerInterface)
            m_links.page.Event("/network/video-mode/show", Member("show", true));
        if (preferences && preferences->saveSessionPreferences)
            m_links.page.Event("/session-preferences", Member("saveSessionPreferences", true));
        m_links.page.Event("/network/video-mode/enable", Member("enable", true));
    }
    return 0;
}

void NetworkWnd::SetBandwidthPreference(const std::string& name) {
    // Returns at once. The lambda copies the name because the caller's string may be gone before
    // the thread uses it.
    ownedthreads::Start([name] { ConfirmBandwidthPreference(name); });
}

void NetworkWnd::ApplyConfirmedBandwidth(const std::string& name) {
    m_links.page.Call("setBandwidthPreference(" + JsLiteral(name) + ")");
    // Only stores the index; the next statistics tick sees the new limits and sends them.
    SetCefBandwidthSelection(name);
}

// Matches against the names in Choice, so the stored index always fits that table. An unknown name
// leaves the selection unchanged.
void NetworkWnd::SetCefBandwidthSelection(const std::string& name) {
    for (int i = 0; i < kBandwidthChoices; ++i) {
        if (name == Choice(i).name) {
            m_bandwidthIndex = i;
            return;
        }
    }
    QX_LOG("Invalid selection for bandwidth preference of %s", name.c_str());
}

void NetworkWnd::SetCefVideoMode(const std::string& name) {
    for (int mode = 0; mode < 2; ++mode) {
        if (name == kVideoModeNames[mode]) {
            m_videoMode = mode;
            // Set even if the mode is the same as before, so choosing it again sends it again.
            m_sendVideoMode = true;
            return;
        }
    }
    QX_LOG("Invalid selection for video mode preference of %s", name.c_str());
}

void NetworkWnd::ShowVideoModeSelector(bool show) {
    m_links.page.Event("/network/video-mode/show", Member("show", show));
    if (!show && m_videoMode == 1) {
        // The page answers through SetCefVideoMode, which changes the mode itself.
        m_links.page.Call("setNetworkVideoMode('smooth-motion');");
        m_sendVideoMode = true;
    }
}

// Turns a fraction into a whole percentage; adding 0.5 before the cut rounds it, so 0.876 becomes
// 88. Calls that come too soon are dropped, not queued.
void NetworkWnd::SetNetMeter(double fraction) {
    if (ThrottleAllows(1000, __FILE__, __LINE__))
        m_links.page.Call("setAdvancedControlsNetMeter(" +
                          std::to_string(static_cast<int>(fraction * 100 + 0.5)) + ");");
}

void NetworkWnd::SetWifiMeter(double fraction) {
    if (ThrottleAllows(1000, __FILE__, __LINE__))
        m_links.page.Call("setAdvancedControlsWifiMeter(" +
                          std::to_string(static_cast<int>(fraction * 100 + 0.5)) + ");");
}

// Gives "description (station / robot)". The robot's part is left out only if it begins with "?"
// and the peer does not accept the video mode.
std::string NetworkWnd::GetNetworkTypesText() const {
    std::string text =
        Gallwent::Inst().GetConnectionDescription() + " (" + VideoIniSetup("KZNetworkType");
    const std::string robot = VideoIniSetup("RobotNetworkType");
    if (m_peerAcceptsVideoMode || robot.rfind('?', 0) != 0) text += " / " + robot;
    return text + ")";
}

bool NetworkWnd::Connected() const {
    return GallwentProxy::Inst().GetConnMgrSip() && LastOutboundConnection::Copy().resultCode == 1;
}

void NetworkWnd::OnTimer(UINT_PTR id) {
    if (id == kStatisticsTimer)
        OnStatisticsTick();
    else if (id == kSignalTimer)
        OnSignalTick();
    // The base class sees every timer, including the two handled here.
    QXHWnd::OnTimer(id);
}

void NetworkWnd::OnStatisticsTick() {
    ++m_ticks;
    GallwentSip* sip = GallwentProxy::Inst().GetConnMgrSip();
    const bool connected = Connected();
    if (m_sessionPath == 0 && connected && m_ticks % 10 == 0 && sip &&
        sip->GetMediaPathText() != "???")
        m_sessionPath = sip->IsMediaRelayed() ? 1 : 2;

    // The partner interface is held at Dynamic whatever index is stored.
    const int index =
        g_stationConfig.getUserInterfaceType() == kPartnerInterface ? 0 : m_bandwidthIndex;
    const BandwidthChoice choice = Choice(index);
    // The flag is cleared only after a successful post, so a failed one is tried again on the next
    // tick.
    if (m_sendVideoMode && Jandrel::PostMessage(kVideoModeMessage, m_videoMode))
        m_sendVideoMode = false;
    const std::pair<int, int> limits{choice.first, choice.second};
    // Limits go out only when they differ from the last pair posted successfully; a failed post
    // leaves the old pair and so repeats.
    if ((limits.first != 0 || limits.second != 0) && limits != m_lastSentLimits) {
        // Packs 4 bits of index, 14 bits of receive limit and 14 bits of send limit. Fixed Medium
        // is 2 << 28 plus 350 << 14 plus 350, or 542605662. The mask keeps the sign bits of -1 out
        // of the neighbouring fields, so Dynamic carries 16383 in both; a real limit must stay
        // below that.
        const std::uint32_t packed = (static_cast<std::uint32_t>(index) << 28) |
                                     ((static_cast<std::uint32_t>(limits.first) & 0x3FFF) << 14) |
                                     (static_cast<std::uint32_t>(limits.second) & 0x3FFF);
        if (Jandrel::PostMessage(kBandwidthMessage, static_cast<LPARAM>(packed)))
            m_lastSentLimits = limits;
        // A peer without the video mode gets the choice through the SIP object too, as the index
        // and the first limit only.
        if (!m_peerAcceptsVideoMode && sip) sip->SetBandwidthSettings(index, limits.first);
    }

    {
        ShareDataAutoMutex lock;
        if (const SharedInfo* shared = lock.Get()) {
            // The value is the first 4 bytes of a slot and its valid flag the byte after: slot 3
            // starts at offset 24 with its flag at 28. The copies let the text below be built
            // after the lock is released.
            for (size_t i = 0; i < m_statistics.size(); ++i) {
                const size_t at = SharedInfo::kSessionStatistics + 8 * i;
                m_statistics[i].value = shared->Read<std::uint32_t>(at);
                m_statistics[i].valid = shared->Read<unsigned char>(at + 4) != 0;
            }
            const bool enabled = shared->Read<unsigned char>(SharedInfo::kVideoModeEnabled) != 0;
            // The page hears of this only when it changes, not on every tick.
            if (enabled != m_videoModeEnabled) {
                m_videoModeEnabled = enabled;
                m_links.page.Event("/network/video-mode/enable", Member("enable", enabled));
            }
        }
    }

    const OutboundConnectionResult outbound = LastOutboundConnection::Copy();
    const ClampLimits clamp = ClampLimitsFactory::Instance().Get();
    const auto& s = m_statistics;
    // With a tick every 100 ms, the 500 ms throttle lets roughly one in five through.
    if (ThrottleAllows(500, __FILE__, __LINE__)) {
        const int clampMax =
            static_cast<int>(PeerToPeer() ? clamp.GetClampMaxForP2P() : clamp.maxOutboundP2PKbps);
        const int limit = PeerToPeer() ? outbound.p2pBandwidthLimit : outbound.bandwidthLimit;
        m_links.page.Call("updateBandwidthClampInfo(" + std::to_string(s[1].Number()) + ", " +
                          std::to_string(s[3].Number()) + ", " + std::to_string(clampMax) + ", '" +
                          s[0].Text() + "', '" + s[4].Text() + "', " + std::to_string(limit) +
                          ");");
    }
    if (ThrottleAllows(500, __FILE__, __LINE__)) {
        m_links.page.Call("updateFPSCPU('" + s[7].Text() + "', '" + s[8].Text() + "', '" +
                          s[5].Text() + "', '" + s[6].Text() + "', '" + s[9].Text() + "', '" +
                          s[10].Text() + "');");
    }
    if (ThrottleAllows(500, __FILE__, __LINE__)) {
        // The type stays empty without a connection. These texts come from outside the tab, so
        // JsLiteral turns each into a JavaScript literal.
        const std::string type = connected && sip ? sip->GetConnectionTypeText() : std::string();
        m_links.page.Call("updateIDsandTime(" + JsLiteral(outbound.peerText) + ", " +
                          JsLiteral(m_elapsedText) + ", " +
                          JsLiteral(connected ? "Type: " : "Server: ") + ", " + JsLiteral(type) +
                          ", " + JsLiteral(GetNetworkTypesText()) + ");");
    }

    const std::uint64_t now = NowSeconds();
    // The test prevents the unsigned subtraction from wrapping to a huge number.
    const std::uint64_t elapsed = now > m_createdSeconds ? now - m_createdSeconds : 0;
    // The text is rebuilt only when a new second is reached, not on all ten ticks, and never runs
    // backwards. The page shows it from a later tick, as its update came earlier in this one.
    if (elapsed > m_largestElapsed) {
        m_largestElapsed = elapsed;
        m_elapsedText = QxUtil::convertElapsedTimeToString(static_cast<std::uint32_t>(elapsed));
    }
}

void NetworkWnd::OnSignalTick() {
    const std::string type = VideoIniSetup("KZNetworkType");
    int strength = 0;
    // Only a wireless station has a strength to ask for; another type, or no network object, gives
    // 0.
    if (strcasecmp(type.c_str(),
                   GenericNetworkAdapter::TypeName(NetworkAdapter::kWireless).c_str()) == 0) {
        const std::shared_ptr<Mervalt> network = m_links.network();
        strength = network ? network->GetActiveSignalStrength() : 0;
    }
    m_lastSignalStrength = strength;
    // Skips the line for a wired station, where it would only repeat 0 every second.
    if (type != GenericNetworkAdapter::TypeName(NetworkAdapter::kWired))
        QX_LOG("SignalStrengthKZ - %s - %d\n", type.c_str(), strength);
}
