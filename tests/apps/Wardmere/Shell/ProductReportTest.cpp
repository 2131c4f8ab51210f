// The product report after sign-in: the record built from the system (a fake device tree and
// simulated monitors), the device-inventory events in their order, and the fleet post.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Anvelle/LogCapture.h"
#include "Cindral/QxUtil.h"
#include "Hobrin/HobrinEventRecorder.h"
#include "Kestwin/PageEventRecorder.h"
#include "apps/Wardmere/Shell/DevicesApiMonitor.h"
#include "apps/Wardmere/Shell/ProductInfoReport.h"
#include "tests/apps/Wardmere/TestRoot.h"
#include "tests/support/PageCallPage.h"
#include "win32/Display.h"

namespace {

using cef_engine::TestSurface;
namespace fs = std::filesystem;

// Each test here builds a small sysfs-like tree and lets the product report read it in place of
// the machine's own devices. SetUp starts a browser page, hooks a recorder to its main frame,
// points WARDMERE_SYS_DIR at an empty tree and clears the process-wide list of posted queries. The
// first test fills a record and reads it back, the second runs the whole report and follows it to
// the page and to the fleet post, and the third hands device lists straight to the monitor.
// Devices must be added before the report runs, and the recorder has to go before the page it
// listens to.
class ProductReportTest : public ::testing::Test, protected PageCallPage {
protected:
    void SetUp() override {
        // A fatal failure inside StartPage returns from StartPage alone. The wrapper ends SetUp as
        // well, before the next line uses the browser.
        ASSERT_NO_FATAL_FAILURE(StartPage(
            "product_report_tests", [](CefRefPtr<CefV8Value>) {},
            [](const std::string&, const std::vector<std::string>&) {}));
        page = std::make_unique<PageEventRecorder>(browser->GetMainFrame());
        sys = testing_support::TestProductRoot() / "fake-sys";
        // Entries left by an earlier test would be reported again, and creating a link that
        // already exists throws.
        fs::remove_all(sys);
        setenv("WARDMERE_SYS_DIR", sys.c_str(), 1);
        // The recorder is shared by the whole process, so without this the check for exactly one
        // query would count posts of earlier tests.
        HobrinEventRecorder::Inst().Clear();
    }
    void TearDown() override {
        unsetenv("WARDMERE_SYS_DIR");
        // Done here and not in the test body, so the simulated monitors are removed even when an
        // ASSERT ends the test early.
        win32::ResetDisplays();
        // The recorder was made from the page's main frame, so it is released while the page still
        // runs.
        page.reset();
        StopPage();
    }
    // A device folder with a driver link, as the kernel lays it out.
    void AddDevice(const fs::path& classEntry, const std::string& file, const std::string& text,
                   const std::string& driver) {
        // The class name becomes part of the folder name: class/sound/card0 gives
        // devices/sound-card0 and class/drm/card0 gives devices/drm-card0. With the entry name
        // alone the two cards would share one folder and clash over its driver link.
        const fs::path device =
            sys / "devices" /
            (classEntry.parent_path().filename().string() + "-" + classEntry.filename().string());
        fs::create_directories(device);
        fs::create_directories(classEntry);
        fs::create_directory_symlink(device, classEntry / "device");
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before a report reads it. The tests expect the name back without this newline.
        std::ofstream(classEntry / file) << text << "\n";
        if (!driver.empty()) {
            fs::create_directories(sys / "drivers" / driver);
            // The last part of the link target carries the driver's name: a link to
            // drivers/uvcvideo is expected back as the description "uvcvideo".
            fs::create_directory_symlink(sys / "drivers" / driver, device / "driver");
        }
    }
    // Waits for count events but returns the path of every recorded one, so a surplus event makes
    // the caller's comparison fail too.
    std::vector<std::string> Paths(size_t count) {
        EXPECT_TRUE(page->WaitFor(count));
        TestSurface::Flush();
        std::vector<std::string> paths;
        for (const PageEvent& e : page->Events()) paths.push_back(e.path);
        return paths;
    }

    std::unique_ptr<PageEventRecorder> page;
    fs::path sys;
};

TEST_F(ProductReportTest, TheRecordCarriesMonitorsAndDevicesOfTheSystem) {
    win32::DisplayConfig primary, second;
    // The flag is added to the default state flags, which stay set. Size and position keep their
    // defaults as well, and the test expects the default width to be 1920.
    primary.stateFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
    // Puts the second monitor directly to the right of the first, which covers x from 0 to 1919.
    second.x = 1920;
    second.width = 1280;
    second.height = 1024;
    win32::SetDisplays({primary, second});
    AddDevice(sys / "class" / "sound" / "card0", "id", "PCH", "");  // no driver
    AddDevice(sys / "class" / "video4linux" / "video0", "name", "Front Cam", "uvcvideo");

    Fms2PostData::WinKzProductData record(ProductInfoReport::kHelmsteadType,
                                          ProductInfoReport::kSubType,
                                          ProductInfoReport::kSubTypeId);
    ProductInfoReport::CreateProductInfo("bob", record);
    EXPECT_EQ(record.GetLocalUserName(), "bob");
    EXPECT_FALSE(record.GetQuellinSoftwareVersion().empty());
    // The size checks are fatal because the lines below them index into the list.
    ASSERT_EQ(record.GetMonitorInfoList().size(), 2u);
    EXPECT_TRUE(record.GetMonitorInfoList()[0].primary);
    EXPECT_EQ(record.GetMonitorInfoList()[0].width, 1920u);
    EXPECT_FALSE(record.GetMonitorInfoList()[1].primary);
    EXPECT_EQ(record.GetMonitorInfoList()[1].width, 1280u);
    EXPECT_EQ(record.GetMonitorInfoList()[1].height, 1024u);
    ASSERT_EQ(record.GetSoundDeviceInfoList().size(), 1u);
    EXPECT_EQ(record.GetSoundDeviceInfoList()[0].name, "PCH");
    EXPECT_EQ(record.GetSoundDeviceInfoList()[0].driver.description, "");
    ASSERT_EQ(record.GetCameraInfoList().size(), 1u);
    EXPECT_EQ(record.GetCameraInfoList()[0].name, "Front Cam");
    EXPECT_EQ(record.GetCameraInfoList()[0].driver.description, "uvcvideo");
    EXPECT_TRUE(record.GetDisplayDeviceInfoList().empty());  // no drm class in the tree
}

TEST_F(ProductReportTest, TheInventoryGoesToThePageInOrderBeforeThePost) {
    LogCapture log;
    AddDevice(sys / "class" / "sound" / "card0", "id", "PCH", "snd_hda_intel");
    AddDevice(sys / "class" / "drm" / "card0", "uevent", "DRIVER=i915", "i915");
    // The result tells how the post went. The page events and the recorded query are expected even
    // though it fails.
    EXPECT_FALSE(ProductInfoReport::ReportProductInfo("bob"));  // no fleet service answers
    // No camera in the tree: six events and the log line instead of the seventh (five where
    // the machine has no block device mounted).
    std::vector<std::string> expected{"/api/devicesApi/product/system",
                                      "/api/devicesApi/product/hardwaredevice/diskdrive",
                                      "/api/devicesApi/product/hardwaredevice/monitor",
                                      "/api/devicesApi/product/hardwaredevice/cpu",
                                      "/api/devicesApi/product/hardwaredevice/display",
                                      "/api/devicesApi/product/hardwaredevice/audio"};
    std::vector<QxUtil::DiskSpace> partitions;
    // Disk space is read from the real machine, not from the fake tree, so the test asks the same
    // question to learn whether a disk event can come.
    QxUtil::GetLocalStorageDiskSpace(partitions);
    // Index 1 is the diskdrive path. This erase has to move with it if the order of the list above
    // changes.
    if (partitions.empty()) expected.erase(expected.begin() + 1);
    EXPECT_EQ(Paths(expected.size()), expected);
    EXPECT_TRUE(log.Contains("Device Reporting API - Products: no camera devices available."));
    const auto queries = HobrinEventRecorder::Inst().Queries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].path, "client/productinfo");
    // The body is searched for single fields, so the parts that differ between machines do not
    // matter.
    EXPECT_NE(queries[0].body.find("\"localUserName\":\"bob\""), std::string::npos);
    EXPECT_NE(queries[0].body.find("\"name\":\"PCH\""), std::string::npos);
}

TEST_F(ProductReportTest, DeviceObjectsAndTheEmptyListsLogInsteadOfRaising) {
    Fms2PostData::WinKzProductData record(2, "VIXA", 0);
    // The order is width, height, colour depth, refresh rate, primary, as the JSON below shows: 32
    // comes out as ColorDepth and 60 as RefreshRate.
    record.AddMonitor({1920, 1080, 32, 60, true});
    record.AddMonitor({1280, 1024, 0, 0, false});
    // Manufacturer and name come first, then the driver as provider, description and version.
    record.AddSoundDevice({"Maker", "Speaker", {"Linux", "snd", "6.1"}});
    LogCapture log;
    DevicesApiMonitor::ReportMonitorInfo(record.GetMonitorInfoList());
    DevicesApiMonitor::ReportDeviceInfo(record.GetSoundDeviceInfoList(), DevicesApiMonitor::kSound);
    // An empty list sends no event. Four calls therefore give two events, and the other two leave
    // the log lines checked at the end.
    DevicesApiMonitor::ReportDeviceInfo({}, DevicesApiMonitor::kSound);
    DevicesApiMonitor::ReportStorageInfo({});
    ASSERT_TRUE(page->WaitFor(2));
    TestSurface::Flush();
    const auto events = page->Events();
    ASSERT_EQ(events.size(), 2u);
    // Both monitors travel in one event as one array. The text is compared whole, so key order and
    // spacing count.
    EXPECT_EQ(
        events[0].json,
        R"([{"ColorDepth":32,"IsPrimary":true,"RefreshRate":60,"Resolution":{"Height":1080,"Width":1920}},)"
        R"({"ColorDepth":0,"IsPrimary":false,"RefreshRate":0,"Resolution":{"Height":1024,"Width":1280}}])");
    EXPECT_EQ(events[1].path, "/api/devicesApi/product/hardwaredevice/audio");
    EXPECT_EQ(events[1].json,
              R"([{"Driver":{"Description":"snd","Provider":"Linux","Version":"6.1"},)"
              R"("Manufacturer":"Maker","Name":"Speaker"}])");
    EXPECT_TRUE(log.Contains("Device Reporting API - Products: no sound devices available."));
    EXPECT_TRUE(log.Contains("Device Reporting API - Products: no disk drives available."));
}

}  // namespace
