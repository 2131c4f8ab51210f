/*
 * Checks how GetDeviceTypeDisplayName turns numeric device codes into display names. Both tests
 * work on process-wide state: the "Robot" remote name in g_stationConfig supplies the fallback,
 * and QxInfoUtil's partner edition changes the brand word. That state has to be set before the
 * call and put back afterwards.
 */
#include <gtest/gtest.h>

#include "Brisolt/QxInfoUtil.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/KzAppModules/DeviceTypeDisplayName.h"

namespace {

TEST(DeviceTypeDisplayName, NamesEachSubtypeRange) {
    // Codes that match no known range, such as 0, 21150 and 21400 below, yield this configured
    // name.
    g_stationConfig.setRemoteName("Robot", "YV Endpoint");
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {2450, "3rd Party Device"},
        {20409, "Morvessa Vuradi Lumry"},
        {20413, "Morvessa Vuradi Lumry V4"},
        {20414, "Morvessa Vuradi Lumry V4 Halvard"},
        {20415, "Morvessa Vuradi Lumry V5"},
        {20501, "Morvessa Vuradi Pellor"},
        {20599, "Morvessa Vuradi Pellor"},
        {20812, "Morvessa Vuradi Kordel"},
        {20817, "Morvessa Vuradi Vistane"},
        {20808, "Morvessa Vuradi Ondel PC"},
        {20800, "Morvessa Vuradi Brenlow"},
        {20999, "Morvessa Vuradi Brenlow"},
        {21050, "Morvessa Vuradi Trellan"},
        {21208, "Morvessa Vuradi Pipwell Wall Mounted"},
        {21203, "Morvessa Vuradi Pipwell Tabletop"},
        {21250, "Morvessa Vuradi Pipwell"},
        {21302, "Morvessa Vuradi Vistane 300 Cart"},
        {21304, "Morvessa Vuradi Halvard Cart"},
        {21399, "Morvessa Vuradi Vistane 300"},
        {21150, "YV Endpoint"},
        {21400, "YV Endpoint"},
        {0, "YV Endpoint"},
    };
    for (const Case& c : cases) {
        std::string name;
        GetDeviceTypeDisplayName(c.code, name);
        EXPECT_EQ(name, c.name) << c.code;
    }
}

TEST(DeviceTypeDisplayName, GenericAndPartnerNames) {
    std::string name;
    // With this remote name the fallback for code 0 is "GENERIC" instead of the configured text.
    g_stationConfig.setRemoteName("Robot", "Morvessa Vuradi Device");
    GetDeviceTypeDisplayName(0, name);
    EXPECT_EQ(name, "GENERIC");
    QxInfoUtil::setPartnerEdition(true, "partner.example");
    GetDeviceTypeDisplayName(20415, name);
    EXPECT_EQ(name, "Cavrel Vuradi Lumry V5");
    // EXPECT, unlike ASSERT, lets the test run on to these resets after a mismatch, so later tests
    // do not inherit the partner names.
    QxInfoUtil::setPartnerEdition(false, "");
    g_stationConfig.setRemoteName("Robot", "YV Endpoint");
}

}  // namespace
