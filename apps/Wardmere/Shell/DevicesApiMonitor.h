#pragma once
// Hands the station's hardware inventory to the front-end page as seven events (the device
// reporting API), from the product record posted to the fleet service: the system, the disk
// drives, the monitors, the processor, then the display, sound and camera devices. An empty
// list raises no event and is logged instead. UI thread.

#include <vector>

#include "Hobrin/Fms2ProductData.h"

class DevicesApiMonitor {
public:
    enum DeviceKind { kDisplay = 0, kSound = 1, kCamera = 2 };

    static void ReportProductData(const Fms2PostData::WinKzProductData& record);
    static void ReportStorageInfo(
        const std::vector<Fms2PostData::WinKzProductData::LocalStoragePartitionInfo>& partitions);
    static void ReportMonitorInfo(
        const std::vector<Fms2PostData::WinKzProductData::MonitorInfo>& monitors);
    static void ReportDeviceInfo(const std::vector<Fms2PostData::ProductData::DeviceInfo>& devices,
                                 DeviceKind kind);
};
