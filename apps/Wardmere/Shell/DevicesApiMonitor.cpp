/*
 * Turns a product record into JSON values and raises each as an event whose name is kPrefix plus a
 * path. ReportProductData drives the whole: it builds the system and processor objects itself and
 * leaves the lists to the other methods, which send one array per event. These keep no state
 * between calls, so each can also be called alone with its own list.
 */
#include "apps/Wardmere/Shell/DevicesApiMonitor.h"

#include <json/json.h>

#include "Anvelle/Logger.h"
#include "Kestwin/EventHandler.h"

namespace {
// Common start of the event names; the page has to listen for the full name, such as
// "/api/devicesApi/product/hardwaredevice/cpu".
constexpr const char* kPrefix = "/api/devicesApi/product";

// One entry of the display, sound and camera arrays, which therefore share one shape. JsonCpp
// creates the nested "Driver" object on its first use.
Json::Value Device(const Fms2PostData::ProductData::DeviceInfo& device) {
    Json::Value value(Json::objectValue);
    value["Manufacturer"] = device.manufacturer;
    value["Name"] = device.name;
    value["Driver"]["Provider"] = device.driver.provider;
    value["Driver"]["Description"] = device.driver.description;
    value["Driver"]["Version"] = device.driver.version;
    return value;
}
}  // namespace

void DevicesApiMonitor::ReportProductData(const Fms2PostData::WinKzProductData& record) {
    Json::Value system(Json::objectValue);
    system["HardwareModel"] = record.GetHardwareModel();
    system["Os"]["Name"] = record.GetOsName();
    system["Os"]["Version"] = record.GetOsVersion();
    // Json::UInt has 32 bits, so a number above 4294967295 would lose its high bits; the same
    // holds for the other casts here.
    system["Ram"] = Json::UInt(record.GetSystemRam());
    system["SwVersion"] = record.GetQuellinSoftwareVersion();
    system["DeviceName"] = record.GetDeviceName();
    EventHandler::InvokeEvent(std::string(kPrefix) + "/system", system);

    ReportStorageInfo(record.GetLocalStoragePartitionInfoList());
    ReportMonitorInfo(record.GetMonitorInfoList());

    const Fms2PostData::LocalSystemCpuInfo& cpu = record.GetCpuInfo();
    Json::Value processor(Json::objectValue);
    processor["Cores"] = Json::UInt(cpu.cores);
    processor["Manufacturer"] = cpu.manufacturer;
    processor["Model"] = cpu.model;
    processor["Speed"] = Json::UInt(cpu.speedMhz);
    EventHandler::InvokeEvent(std::string(kPrefix) + "/hardwaredevice/cpu", processor);

    ReportDeviceInfo(record.GetDisplayDeviceInfoList(), kDisplay);
    ReportDeviceInfo(record.GetSoundDeviceInfoList(), kSound);
    ReportDeviceInfo(record.GetCameraInfoList(), kCamera);
}

void DevicesApiMonitor::ReportStorageInfo(
    const std::vector<Fms2PostData::WinKzProductData::LocalStoragePartitionInfo>& partitions) {
    // The page gets no event at all for an empty list, not an empty array, so it cannot take
    // silence for "no drives" without a rule of its own.
    if (partitions.empty()) {
        QX_LOG("%s", "Device Reporting API - Products: no disk drives available.");
        return;
    }
    Json::Value list(Json::arrayValue);
    for (const auto& partition : partitions) {
        Json::Value value(Json::objectValue);
        value["Drive"] = partition.drive;
        value["Free"] = Json::UInt(partition.freeMegabytes);
        list.append(value);
    }
    // Sent once after the loop, so the page receives the drives together and in the record's
    // order.
    EventHandler::InvokeEvent(std::string(kPrefix) + "/hardwaredevice/diskdrive", list);
}

void DevicesApiMonitor::ReportMonitorInfo(
    const std::vector<Fms2PostData::WinKzProductData::MonitorInfo>& monitors) {
    if (monitors.empty()) {
        QX_LOG("%s", "Device Reporting API - Products: no monitors available.");
        return;
    }
    Json::Value list(Json::arrayValue);
    for (const auto& monitor : monitors) {
        Json::Value value(Json::objectValue);
        value["Resolution"]["Width"] = Json::UInt(monitor.width);
        value["Resolution"]["Height"] = Json::UInt(monitor.height);
        value["ColorDepth"] = Json::UInt(monitor.colorDepth);
        value["RefreshRate"] = Json::UInt(monitor.refreshRate);
        value["IsPrimary"] = monitor.primary;
        list.append(value);
    }
    EventHandler::InvokeEvent(std::string(kPrefix) + "/hardwaredevice/monitor", list);
}

void DevicesApiMonitor::ReportDeviceInfo(
    const std::vector<Fms2PostData::ProductData::DeviceInfo>& devices, DeviceKind kind) {
    // Both tables are indexed by DeviceKind and must keep its order; a new kind needs an entry in
    // each. They differ for kSound (1): the event path ends in "audio", while the log says
    // "sound".
    static const char* const kPaths[] = {"display", "audio", "camera"};
    static const char* const kLogNames[] = {"display", "sound", "camera"};
    if (devices.empty()) {
        QX_LOG("Device Reporting API - Products: no %s devices available.", kLogNames[kind]);
        return;
    }
    Json::Value list(Json::arrayValue);
    for (const auto& device : devices) list.append(Device(device));
    EventHandler::InvokeEvent(std::string(kPrefix) + "/hardwaredevice/" + kPaths[kind], list);
}
