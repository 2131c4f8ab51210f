/*
 * Gathers one record describing this computer and delivers it twice. ReportProductInfo makes the
 * record, CreateProductInfo fills the identity fields and hands the same object to
 * PopulateProductDetails for the hardware lists, and only then does it go to the device monitor
 * and to the fleet post. Each step appends to the record by reference, so the order of the calls
 * is also the order of the list entries.
 */
#include "apps/Wardmere/Shell/ProductInfoReport.h"

#include <map>
#include <vector>

#include "Anvelle/Logger.h"
#include "Brisolt/HardwareInfoUtil.h"
#include "Brisolt/OsVer.h"
#include "Brisolt/QxInfoUtil.h"
#include "Brisolt/QxSerialNumUtils.h"
#include "Cindral/ProductInfoCache.h"
#include "Cindral/QxUtil.h"
#include "Hobrin/Hobrin.h"
#include "apps/Wardmere/Shell/DevicesApiMonitor.h"
#include "win32/ComputerName.h"
#include "win32/Display.h"

namespace {

using Record = Fms2PostData::WinKzProductData;
using DeviceInfo = Fms2PostData::ProductData::DeviceInfo;

// The line is passed as an argument to "%s" and not as the format, so a percent sign in a device
// name is printed as it stands.
HardwareInfoUtil MakeHardwareInfo() {
    return HardwareInfoUtil([](const std::string& line) { QX_LOG("%s", line.c_str()); });
}

// One device per index of the three value lists; nothing when the query fails or the lists
// differ in length (their entries would not belong together).
std::vector<DeviceInfo> WmiDevices(const char* className, const char* manufacturerProperty) {
    const HardwareInfoUtil hardware = MakeHardwareInfo();
    // The map's keys say which properties to query, and its vectors receive the answers. The
    // maker's property is a parameter because the two device classes used below name it
    // differently.
    std::map<std::string, std::vector<std::string>> values{
        {manufacturerProperty, {}}, {"Name", {}}, {"PNPDeviceID", {}}};
    std::vector<DeviceInfo> devices;
    if (!hardware.GetWmiInfo(className, values, false, "", "")) return devices;
    const auto& makers = values[manufacturerProperty];
    const auto& names = values["Name"];
    const auto& keys = values["PNPDeviceID"];
    // The entries are matched by position alone. With 2 makers, 2 names and 1 key, the second
    // device would have no key, so the whole class is left out.
    if (makers.size() != names.size() || names.size() != keys.size()) return devices;
    for (size_t i = 0; i < names.size(); ++i) {
        DeviceInfo device{makers[i], names[i], {}};
        HardwareInfoUtil::DeviceDriverInfo driver;
        // A device whose driver lookup fails is still listed, with its driver fields left empty.
        if (hardware.GetDeviceDriverInfo(driver, keys[i]))
            device.driver = {driver.provider, driver.description, driver.version};
        devices.push_back(device);
    }
    return devices;
}

}  // namespace

namespace ProductInfoReport {

bool ReportProductInfo(const std::string& userName) {
    Record record(kHelmsteadType, kSubType, kSubTypeId);
    CreateProductInfo(userName, record);
    // The page's inventory is handed over before the post, so it does not depend on the outcome of
    // the post, which alone decides the return value.
    DevicesApiMonitor::ReportProductData(record);
    return Hobrin::ReportProductInfo(record, true, nullptr);
}

void CreateProductInfo(const std::string& userName, Record& record) {
    // Windows limits this name to 15 characters plus the terminator. If the call fails, the device
    // name is set to an empty string.
    char name[16] = {};
    DWORD size = sizeof(name);
    record.SetDeviceName(GetComputerNameA(name, &size) ? std::string(name) : std::string());
    record.SetHardwareModel(ProductInfoCache::Instance().GetHardwareModel());
    std::string version, build;
    QxInfoUtil::GetVersionString(version, build, "");
    record.SetQuellinSoftwareVersion(version);
    record.SetOperatingSystemNameAndVersion(
        OsVer::GetOsVersionString(), OsVer::GetOsVersionNumberAsString(), OsVer::IsWindows64Bit());
    record.SetQuellinSerialNumber(QxSerialNumUtils::getSystemSerialNumberInt());
    record.SetLocalUserName(userName);
    PopulateProductDetails(record);
    QX_LOG("%s", "ProductInfo created.");
}

// Adds an entry even when a query fails, so the list keeps one entry per enumerated monitor, if
// need be with default values.
BOOL MonitorEnumProc(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* record = reinterpret_cast<Record*>(data);
    if (!record || !monitor) return TRUE;
    Record::MonitorInfo info;
    MONITORINFOEXA monitorInfo;
    if (GetMonitorInfoA(monitor, &monitorInfo)) {
        info.primary = (monitorInfo.dwFlags & MONITORINFOF_PRIMARY) != 0;
        DEVMODEA mode;
        if (EnumDisplaySettingsA(monitorInfo.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
            info.width = mode.dmPelsWidth;
            info.height = mode.dmPelsHeight;
            info.colorDepth = mode.dmBitsPerPel;
            info.refreshRate = mode.dmDisplayFrequency;
        } else {
            // Without a display mode, only the size can be derived: a monitor from x 1920 to 3840
            // gets width 1920. Colour depth and refresh rate keep their defaults.
            const RECT& r = monitorInfo.rcMonitor;
            info.width = static_cast<std::uint32_t>(r.right - r.left);
            info.height = static_cast<std::uint32_t>(r.bottom - r.top);
        }
    }
    record->AddMonitor(info);
    return TRUE;
}

void PopulateProductDetails(Record& record) {
    const ProductInfoCache& cache = ProductInfoCache::Instance();
    record.SetSystemRam(cache.GetSystemRamMegabytes());
    const ProductInfoCache::CpuInfo cpu = cache.GetCpuInfo();
    record.SetCpuInfo(cpu.manufacturer, cpu.model, cpu.cores, cpu.speedMhz);

    std::vector<QxUtil::DiskSpace> partitions;
    // An error text means the partition list is not used at all; the steps below still run.
    if (const std::string error = QxUtil::GetLocalStorageDiskSpace(partitions); !error.empty())
        QX_LOG("%s", error.c_str());
    else
        for (const QxUtil::DiskSpace& partition : partitions)
            record.AddLocalStoragePartition(
                {partition.drive, partition.freeMegabytes, partition.totalMegabytes});

    // The enumeration calls back before it returns, so passing the address of the caller's record
    // is sound.
    EnumDisplayMonitors(nullptr, nullptr, &MonitorEnumProc, reinterpret_cast<LPARAM>(&record));

    for (const DeviceInfo& device : WmiDevices("Win32_SoundDevice", "Manufacturer"))
        record.AddSoundDevice(device);
    for (const DeviceInfo& device : WmiDevices("Win32_VideoController", "AdapterCompatibility"))
        record.AddDisplayDevice(device);

    std::vector<HardwareInfoUtil::CameraDeviceInfo> cameras;
    if (MakeHardwareInfo().GetCameraDeviceInfo(cameras))
        for (const auto& camera : cameras)
            record.AddCamera(
                {camera.manufacturer,
                 camera.name,
                 {camera.driverProvider, camera.driverDescription, camera.driverVersion}});
}

}  // namespace ProductInfoReport
