#pragma once
// The network tab (advanced-controls tab 0). Its face is part of the page; the window has no
// visible content of its own. It tells the video program and the SIP side the bandwidth limits
// and the incoming-video mode the user chose in the page, shows the session statistics the
// video program publishes in the shared data every 100 ms, and offers two throttled meters
// (network quality, wireless signal).
//
// UI thread only, except SetBandwidthPreference's confirmation: that runs on a thread of its
// own, which only shows the question and hands the answer back to the UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Dovarin/QXHWnd.h"
#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"

class Mervalt;

class NetworkWnd : public QXHWnd {
public:
    static constexpr UINT kControlId = 321;
    static constexpr UINT_PTR kStatisticsTimer = 100;  // every 100 ms
    static constexpr UINT_PTR kSignalTimer = 101;      // every second
    static constexpr int kBandwidthMessage = 35;       // to the video program
    static constexpr int kVideoModeMessage = 38;
    static constexpr int kSmoothMotionCommand = 103;
    static constexpr int kSharpImageCommand = 104;
    static constexpr const char* kWindowClass = "CBmpBtnNoDblClk_Class";
    static constexpr const char* kDynamicBandwidth = "Dynamic Bandwidth";
    static constexpr const char* kOverrideQuestion =
        "The 'Dynamic Bandwidth' setting is strongly recommended. It allows the system to use the "
        "best available bandwidth at all times. By overriding this, you risk a poor session. Are "
        "you sure you want to override bandwidth?";

    // The bandwidth choices: name, first and second limit (kbit/s), description text id. The
    // last row's limits are the clamp limits' lowest receive and send rates.
    struct BandwidthChoice {
        const char* name;
        int first;
        int second;
        int descriptionTextId;
    };
    static constexpr int kBandwidthChoices = 5;
    static BandwidthChoice Choice(int index);

    struct Links : LinkSet {
        Links() : LinkSet("NetworkWnd::Links") {}

        SessionOutputs page;
        // The network management; a null answer while it is not started.
        WM_LINK(std::shared_ptr<Mervalt>(), network);
    };

    explicit NetworkWnd(Links links);
    ~NetworkWnd() override;

    // Asks, on a thread of its own, whether to override the recommended bandwidth; the answer
    // reaches the page and the network tab on the UI thread.
    static void SetBandwidthPreference(const std::string& name);
    // The confirmed (or replaced) choice: the page shows it, the tab applies it.
    void ApplyConfirmedBandwidth(const std::string& name);
    void SetCefBandwidthSelection(const std::string& name);
    void SetCefVideoMode(const std::string& name);
    void ShowVideoModeSelector(bool show);
    void SetNetMeter(double fraction);
    void SetWifiMeter(double fraction);
    // The SIP description with the station's and the robot's network types.
    std::string GetNetworkTypesText() const;

    int BandwidthIndex() const { return m_bandwidthIndex; }
    int VideoMode() const { return m_videoMode; }
    bool SendVideoModePending() const { return m_sendVideoMode; }
    int SessionPath() const { return m_sessionPath; }  // 0 unknown, 1 relayed, 2 peer to peer
    bool PeerAcceptsVideoMode() const { return m_peerAcceptsVideoMode; }
    int LastSignalStrength() const { return m_lastSignalStrength; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnVideoModeCommand() { m_sendVideoMode = true; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    struct Statistic {
        std::uint32_t value = 0;
        bool valid = false;
        std::string Text() const { return valid ? std::to_string(value) : "?"; }
        int Number() const { return valid ? static_cast<int>(value) : 0; }
    };

    void OnStatisticsTick();
    void OnSignalTick();
    bool Connected() const;
    bool PeerToPeer() const { return m_sessionPath == 2; }

    Links m_links;
    int m_bandwidthIndex = 0;
    int m_videoMode = 0;
    bool m_sendVideoMode = false;
    std::pair<int, int> m_lastSentLimits{0, 0};
    std::array<Statistic, 11> m_statistics{};
    bool m_videoModeEnabled = false;
    int m_sessionPath = 0;
    bool m_peerAcceptsVideoMode = true;
    unsigned m_ticks = 0;
    std::uint64_t m_createdSeconds = 0;
    std::uint64_t m_largestElapsed = 0;
    std::string m_elapsedText;
    int m_lastSignalStrength = 0;
};
