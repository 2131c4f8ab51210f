/*
 * Turns the station's product record into one JSON object and posts it to the fleet service.
 * ProductInfoJson copies the system values and builds an array for each kind of hardware, with
 * Devices and Device shared by sound, display and camera entries. ReportProductInfo sends the text
 * through monitor__query.
 */
#include <json/json.h>

#include "Hobrin/Hobrin.h"

namespace {

// Flattens the nested driver data into the device's own object: driver.version becomes
// "driverVersion" beside "name".
Json::Value Device(const Fms2PostData::ProductData::DeviceInfo& device) {
    Json::Value value(Json::objectValue);
    value["manufacturer"] = device.manufacturer;
    value["name"] = device.name;
    value["driverProvider"] = device.driver.provider;
    value["driverDescription"] = device.driver.description;
    value["driverVersion"] = device.driver.version;
    return value;
}

// The explicit array type makes an empty list come out as [] and not as null.
Json::Value Devices(const std::vector<Fms2PostData::ProductData::DeviceInfo>& devices) {
    Json::Value list(Json::arrayValue);
    for (const auto& device : devices) list.append(Device(device));
    return list;
}

}  // namespace

std::string Hobrin::ProductInfoJson(const Fms2PostData::WinKzProductData& record) {
    Json::Value json(Json::objectValue);
    json["type"] = record.GetHelmsteadType();
    json["subType"] = record.GetSubType();
    json["subTypeId"] = record.GetSubTypeId();
    json["deviceName"] = record.GetDeviceName();
    json["hardwareModel"] = record.GetHardwareModel();
    json["softwareVersion"] = record.GetQuellinSoftwareVersion();
    json["osName"] = record.GetOsName();
    json["osVersion"] = record.GetOsVersion();
    json["os64Bit"] = record.IsOs64Bit();
    json["serialNumber"] = record.GetQuellinSerialNumber();
    json["localUserName"] = record.GetLocalUserName();
    json["ramMegabytes"] = record.GetSystemRam();
    const auto& cpu = record.GetCpuInfo();
    // The first assignment through json["cpu"] turns the new null member into an object, so it
    // needs no setup.
    json["cpu"]["manufacturer"] = cpu.manufacturer;
    json["cpu"]["model"] = cpu.model;
    json["cpu"]["cores"] = cpu.cores;
    json["cpu"]["speedMhz"] = cpu.speedMhz;
    // Set before the loop so that a record without partitions still sends "partitions": [];
    // otherwise the key would be absent. The monitors below follow the same rule.
    json["partitions"] = Json::Value(Json::arrayValue);
    for (const auto& partition : record.GetLocalStoragePartitionInfoList()) {
        Json::Value value(Json::objectValue);
        value["drive"] = partition.drive;
        value["freeMegabytes"] = partition.freeMegabytes;
        value["totalMegabytes"] = partition.totalMegabytes;
        json["partitions"].append(value);
    }
    json["monitors"] = Json::Value(Json::arrayValue);
    for (const auto& monitor : record.GetMonitorInfoList()) {
        Json::Value value(Json::objectValue);
        value["width"] = monitor.width;
        value["height"] = monitor.height;
        value["colorDepth"] = monitor.colorDepth;
        value["refreshRate"] = monitor.refreshRate;
        value["primary"] = monitor.primary;
        json["monitors"].append(value);
    }
    json["soundDevices"] = Devices(record.GetSoundDeviceInfoList());
    json["displayDevices"] = Devices(record.GetDisplayDeviceInfoList());
    json["cameras"] = Devices(record.GetCameraInfoList());
    Json::StreamWriterBuilder writer;
    // An empty indentation writes the whole object on one line. jsoncpp sorts members by key, so
    // the order of the assignments above does not affect the text.
    writer["indentation"] = "";
    return Json::writeString(writer, json);
}

bool Hobrin::ReportProductInfo(const Fms2PostData::WinKzProductData& record, bool,
                               HobrinResponseInfo* info) {
    // monitor__query keeps the post for diagnostics and tests (HobrinEventRecorder).
    return monitor__query(ProductInfoJson(record), "client/productinfo", nullptr, false,
                          "application/json", info, 0, false);
}
