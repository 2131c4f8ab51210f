/*
 * Finds a display name either from a hardware subtype code or from a robot configuration. The code
 * path tries exact codes, then number ranges, then the station's remote name; the configuration
 * path takes the first model test that holds. Both can end in "GENERIC", and both finish by
 * rewriting the maker text when IsCavrelDLKZ() holds, so that step has to stay last.
 */
#include "apps/Wardmere/KzAppModules/DeviceTypeDisplayName.h"

#include "Brisolt/QxInfoUtil.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "apps/Wardmere/Foundation/Globals.h"

namespace {
constexpr const char* kMaker = "Morvessa Vuradi";

std::string NameOf(int code) {
    const std::string m = kMaker;
    switch (code) {
        case 2450:
            return "3rd Party Device";
        case 20409:
            return m + " Lumry";
        case 20410:
        case 20413:
            return m + " Lumry V4";
        case 20411:
        case 20414:
            return m + " Lumry V4 Halvard";
        case 20415:
            return m + " Lumry V5";
        case 20810:
        case 20812:
            return m + " Kordel";
        case 20805:
        case 20813:
        case 20817:
            return m + " Vistane";
        case 20808:
        case 20814:
            return m + " Ondel PC";
        case 21202:
        case 21208:
            return m + " Pipwell Wall Mounted";
        case 21203:
        case 21209:
            return m + " Pipwell Tabletop";
        case 21302:
            return m + " Vistane 300 Cart";
        case 21304:
            return m + " Halvard Cart";
        default:
            break;
    }
    // Ranges come after the exact codes because they overlap: 20810 has already returned as
    // Kordel, while 20811 falls through to Brenlow.
    if (code >= 20501 && code <= 20599) return m + " Pellor";
    if (code >= 20800 && code <= 20999) return m + " Brenlow";
    if (code >= 21000 && code <= 21099) return m + " Trellan";
    if (code >= 21200 && code <= 21299) return m + " Pipwell";
    if (code >= 21300 && code <= 21399) return m + " Vistane 300";
    const char* remote = g_stationConfig.getRemoteName(false);
    // A null name becomes an empty text, as a std::string must not be built from null.
    return remote ? remote : "";
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement containing the searched text
    // is not replaced again. The searched text must not be empty, or the loop would never end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
}  // namespace

void GetDeviceTypeDisplayName(int hwSubtype, std::string& name) {
    name = NameOf(hwSubtype);
    if (name == std::string(kMaker) + " Device" || name == std::string(kMaker) + " Selwick Device")
        name = "GENERIC";
    if (QxInfoUtil::IsCavrelDLKZ()) ReplaceAll(name, "Morvessa", "Cavrel");
}

void GetConnectedDeviceDisplayName(std::string& name) {
    GetConnectedDeviceDisplayName(g_robotConfig, name);
}

void GetConnectedDeviceDisplayName(const QxRobotConfig& robot, std::string& name) {
    const std::string m = kMaker;
    // The robot's own type text is the starting value; it survives only if no model test below
    // holds.
    name = robot.GetYvTypeString();
    if (robot.IsBrenlowCart())
        name = m + " Kordel";
    else if (robot.IsV5HeadBased())
        name = m + " Lumry V5";
    else if (robot.IsV4HeadBased())
        name = robot.IsV4HeadBasedWithHalvard() ? m + " Lumry V4 Halvard" : m + " Lumry V4";
    else if (robot.IsYvPipwellWallMounted())
        name = m + " Pipwell Wall Mounted";
    else if (robot.IsYvPipwellTabletop())
        name = m + " Pipwell Tabletop";
    else if (name.empty())
        name = "GENERIC";
    // The whole maker name is swapped: "Morvessa Vuradi Lumry V5" becomes "Cavrel Lumry V5".
    if (QxInfoUtil::IsCavrelDLKZ()) ReplaceAll(name, m, "Cavrel");
}
