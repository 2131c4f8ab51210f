/*
 * Defines a plain record that is filled through setters and read back through getters, without
 * checking or converting what it is given. ProductData holds the common part, KzProductData adds a
 * type and a device name, and WinKzProductData adds memory, processor, storage and screens.
 * Setters replace a value, while the Add methods append to a list, so adding a device twice lists
 * it twice. Values that are not set stay empty, zero or false.
 */
#pragma once
// The product record posted to the fleet service after each sign-in: what the station is and
// what it runs on (Hobrin::ReportProductInfo).

#include <cstdint>
#include <string>
#include <vector>

#include "Hobrin/Fms2PostData.h"

namespace Fms2PostData {

// The field order matters: SetCpuInfo fills this struct by position, and cores and speedMhz have
// the same type, so swapping them would still compile.
struct LocalSystemCpuInfo {
    std::string manufacturer;
    std::string model;
    uint32_t cores = 0;
    uint32_t speedMhz = 0;
};

class ProductData : public PostDataBase {
public:
    struct DeviceDriverInfo {
        std::string provider, description, version;
    };
    struct DeviceInfo {
        std::string manufacturer, name;
        DeviceDriverInfo driver;
    };

    void SetHardwareModel(const std::string& model) { m_hardwareModel = model; }
    const std::string& GetHardwareModel() const { return m_hardwareModel; }
    void SetQuellinSoftwareVersion(const std::string& version) { m_softwareVersion = version; }
    const std::string& GetQuellinSoftwareVersion() const { return m_softwareVersion; }
    // Takes all three values at once, so that a name cannot be left beside the version of another
    // system.
    void SetOperatingSystemNameAndVersion(const std::string& name, const std::string& version,
                                          bool is64Bit) {
        m_osName = name;
        m_osVersion = version;
        m_os64Bit = is64Bit;
    }
    const std::string& GetOsName() const { return m_osName; }
    const std::string& GetOsVersion() const { return m_osVersion; }
    bool IsOs64Bit() const { return m_os64Bit; }
    void SetQuellinSerialNumber(uint32_t serial) { m_serialNumber = serial; }
    uint32_t GetQuellinSerialNumber() const { return m_serialNumber; }
    void AddSoundDevice(const DeviceInfo& device) { m_soundDevices.push_back(device); }
    // Refers to the record's own list, so it is valid only while the record lives. A later
    // AddSoundDevice may move the elements; do not keep pointers to them. The other list getters
    // follow the same rule.
    const std::vector<DeviceInfo>& GetSoundDeviceInfoList() const { return m_soundDevices; }
    void AddCamera(const DeviceInfo& device) { m_cameras.push_back(device); }
    const std::vector<DeviceInfo>& GetCameraInfoList() const { return m_cameras; }

private:
    std::string m_hardwareModel, m_softwareVersion, m_osName, m_osVersion;
    bool m_os64Bit = false;
    uint32_t m_serialNumber = 0;
    std::vector<DeviceInfo> m_soundDevices, m_cameras;
};

class KzProductData : public ProductData {
public:
    // The type, the sub-type and its id are fixed here and have no setters, and there is no
    // default constructor, so a record cannot exist without them. The device name can follow
    // later.
    KzProductData(int helmsteadType, std::string subType, int subTypeId)
        : m_type(helmsteadType), m_subType(std::move(subType)), m_subTypeId(subTypeId) {}
    int GetHelmsteadType() const { return m_type; }
    const std::string& GetSubType() const { return m_subType; }
    int GetSubTypeId() const { return m_subTypeId; }
    void SetDeviceName(const std::string& name) { m_deviceName = name; }
    const std::string& GetDeviceName() const { return m_deviceName; }

private:
    int m_type;
    std::string m_subType;
    int m_subTypeId;
    std::string m_deviceName;
};

class WinKzProductData : public KzProductData {
public:
    using KzProductData::KzProductData;

    struct MonitorInfo {
        uint32_t width = 0, height = 0, colorDepth = 0, refreshRate = 0;
        bool primary = false;
    };
    struct LocalStoragePartitionInfo {
        std::string drive;
        // Counted in megabytes, a 32-bit value reaches 4294967295 MB; a byte count in the same
        // type would end just below 4 GiB.
        uint32_t freeMegabytes = 0;
        uint32_t totalMegabytes = 0;
    };

    void SetSystemRam(uint32_t megabytes) { m_ramMegabytes = megabytes; }
    uint32_t GetSystemRam() const { return m_ramMegabytes; }
    void SetCpuInfo(const std::string& manufacturer, const std::string& model, uint32_t cores,
                    uint32_t speedMhz) {
        m_cpu = {manufacturer, model, cores, speedMhz};
    }
    const LocalSystemCpuInfo& GetCpuInfo() const { return m_cpu; }
    void AddLocalStoragePartition(const LocalStoragePartitionInfo& partition) {
        m_partitions.push_back(partition);
    }
    const std::vector<LocalStoragePartitionInfo>& GetLocalStoragePartitionInfoList() const {
        return m_partitions;
    }
    // Stored as given: the primary flag is not compared with the monitors already in the list.
    void AddMonitor(const MonitorInfo& monitor) { m_monitors.push_back(monitor); }
    const std::vector<MonitorInfo>& GetMonitorInfoList() const { return m_monitors; }
    void AddDisplayDevice(const DeviceInfo& device) { m_displayDevices.push_back(device); }
    const std::vector<DeviceInfo>& GetDisplayDeviceInfoList() const { return m_displayDevices; }

private:
    uint32_t m_ramMegabytes = 0;
    LocalSystemCpuInfo m_cpu;
    std::vector<LocalStoragePartitionInfo> m_partitions;
    std::vector<MonitorInfo> m_monitors;
    std::vector<DeviceInfo> m_displayDevices;
};

}  // namespace Fms2PostData
