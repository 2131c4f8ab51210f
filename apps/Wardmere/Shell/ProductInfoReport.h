#pragma once
// The product report after each sign-in: what the station is and what it runs on, built from
// the product-information cache, the system and its devices, shown to the page as the device
// inventory (DevicesApiMonitor) and posted to the fleet service. Nothing here fails the
// report: missing pieces leave fields empty or lists short. UI thread.

#include <string>

#include "Hobrin/Fms2ProductData.h"
#include "win32/Monitor.h"

namespace ProductInfoReport {

inline constexpr int kHelmsteadType = 2;
inline constexpr const char* kSubType = "VIXA";
inline constexpr int kSubTypeId = 0;

// WardmereApp::ReportProductInfo: the fleet monitor's result of the post.
bool ReportProductInfo(const std::string& userName);
void CreateProductInfo(const std::string& userName, Fms2PostData::WinKzProductData& record);
// Memory, processor, partitions, monitors, sound, display and camera devices, in this order.
void PopulateProductDetails(Fms2PostData::WinKzProductData& record);
// EnumDisplayMonitors' callback; data: the record. Always goes on with the next monitor.
BOOL MonitorEnumProc(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);

}  // namespace ProductInfoReport
