#pragma once
// Identity of this machine's hardware.

#include <functional>
#include <map>
#include <string>
#include <vector>

// The station's hardware inventory, answered from the kernel's device tree (/sys, or
// $WARDMERE_SYS_DIR in its place) in the shape of the management-instrumentation queries the
// station makes (HardwareInfoDevices.cpp):
//   "Win32_SoundDevice": one entry per sound card (/sys/class/sound/card<N>)
//   "Win32_VideoController": one entry per display card (/sys/class/drm/card<N>)
// with the properties "Manufacturer"/"AdapterCompatibility" (the device's vendor), "Name"
// and "PNPDeviceID" (the device's path, the key of GetDeviceDriverInfo). Cameras are the
// video4linux capture devices (/sys/class/video4linux/video<N>).
class HardwareInfoUtil {
public:
    using LogFunction = std::function<void(const std::string&)>;
    HardwareInfoUtil() = default;
    explicit HardwareInfoUtil(LogFunction log) : m_log(std::move(log)) {}

    struct DeviceDriverInfo {
        std::string provider, description, version;
    };
    struct CameraDeviceInfo {
        std::string manufacturer, name, driverProvider, driverDescription, driverVersion;
    };

    // Fills every property named as a key of `properties` with one value per device; false
    // for an unknown class. The flag and the texts are kept for callers.
    bool GetWmiInfo(const std::string& className,
                    std::map<std::string, std::vector<std::string>>& properties, bool flag,
                    const std::string& nameSpace, const std::string& condition) const;
    // The driver of the device at pnpDeviceId; false when it has none.
    bool GetDeviceDriverInfo(DeviceDriverInfo& driver, const std::string& pnpDeviceId) const;
    // Every capture device; false when the device class cannot be read.
    bool GetCameraDeviceInfo(std::vector<CameraDeviceInfo>& cameras) const;

    // The client identity: the MAC address (12 upper-case hex digits, no separators) of the
    // first physical network card in name order (/sys/class/net/<name>/device exists).
    // $WARDMERE_CLIENT_ID overrides it. Empty, and logged, when there is no such card.
    static std::string GenerateClientIdFromPciNic();

private:
    LogFunction m_log;
};
