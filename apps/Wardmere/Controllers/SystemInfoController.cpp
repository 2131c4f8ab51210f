/*
 * Fetches the operating system's caption and version with one WMI query and returns them trimmed.
 * The map's keys name the wanted properties and its values receive the results; if the query
 * fails, both reply texts stay empty.
 */
#include "apps/Wardmere/Controllers/SystemInfoController.h"

#include <boost/algorithm/string/trim.hpp>
#include <json/json.h>
#include <unordered_map>

#include "Brisolt/WmiHelper.h"

Response SystemInfoController::GetOperatingSystemDetails(const Request&) const {
    std::unordered_map<std::string, std::string> properties{{"Caption", ""}, {"Version", ""}};
    WmiHelper wmi(nullptr);
    std::string name, version;
    if (wmi.GetWmiInfo("Win32_OperatingSystem", properties, "", "")) {
        name = boost::algorithm::trim_copy(properties["Caption"]);
        version = boost::algorithm::trim_copy(properties["Version"]);
    }
    Json::Value reply(Json::objectValue);
    reply["operatingSystem"] = name;
    reply["operatingSystemVersion"] = version;
    return Response::FromJson(reply);
}
