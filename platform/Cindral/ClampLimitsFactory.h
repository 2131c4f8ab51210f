#pragma once
// Bit-rate clamp limits of the media path (kbit/s), shared by the station's settings code.
// Four 32-bit values in this order: the outbound maximum for point-to-point sessions, the
// lowest fixed send rate, the lowest fixed receive rate, the outbound maximum for
// multi-party sessions.

#include <cstdint>
#include <mutex>

struct ClampLimits {
    uint32_t maxOutboundP2PKbps = 0;  // 0: not clamped
    uint32_t lowestSendKbps = 150;
    uint32_t lowestReceiveKbps = 200;
    uint32_t maxOutboundMultiPartyKbps = 0;

    // The outbound maximum a point-to-point session runs under: the station's own limit while
    // the first value leaves it unclamped.
    uint32_t GetClampMaxForP2P() const { return maxOutboundP2PKbps ? maxOutboundP2PKbps : 2048; }
};

class ClampLimitsFactory {
public:
    static ClampLimitsFactory& Instance();
    // The station's own limit for point-to-point sessions.
    static constexpr uint32_t kKZMaxOutboundP2PKbps = 2048;
    void SetKZMaxOutboundClampForP2P();
    ClampLimits Get() const;

private:
    mutable std::mutex m_mutex;
    ClampLimits m_limits;
};
