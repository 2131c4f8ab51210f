/*
 * Feeds hand-written mount tables and processor listings to the parsers, so that the expected
 * entries do not depend on the machine running the tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Cindral/ProductInfoCache.h"
#include "Cindral/QxUtil.h"

namespace fs = std::filesystem;

// Block devices only, each once, mount points unescaped; pseudo file systems are left out.
TEST(QxUtilDiskSpace, ListsEachMountedBlockDeviceOnce) {
    const fs::path dir = fs::temp_directory_path() / ("wm-mounts-" + std::to_string(getpid()));
    fs::create_directories(dir / "with space");
    const fs::path table = dir / "mounts";
    // The mounts table writes a blank as \040, and the directory behind that entry really exists
    // so that its space can be queried. The second sda1 line is dropped, which leaves "/" as the
    // mount point for that device.
    std::ofstream(table) << "proc /proc proc rw 0 0\n"
                         << "/dev/sda1 / ext4 rw 0 0\n"
                         << "/dev/sda1 /bind ext4 rw 0 0\n"
                         << "/dev/sdb1 " << (dir / "with\\040space").string() << " ext4 rw 0 0\n"
                         << "tmpfs /tmp tmpfs rw 0 0\n";
    std::vector<QxUtil::DiskSpace> partitions;
    EXPECT_EQ(QxUtil::GetLocalStorageDiskSpace(partitions, table.string()), "");
    ASSERT_EQ(partitions.size(), 2u);
    EXPECT_EQ(partitions[0].drive, "/");
    EXPECT_EQ(partitions[1].drive, (dir / "with space").string());
    EXPECT_GT(partitions[0].totalMegabytes, 0u);

    // An unreadable table gives an error text and also clears the two entries left by the earlier
    // call.
    EXPECT_NE(QxUtil::GetLocalStorageDiskSpace(partitions, (dir / "none").string()), "");
    EXPECT_TRUE(partitions.empty());
    fs::remove_all(dir);
}

TEST(ProductInfoCacheCpu, CountsProcessorsAndKeepsTheFirstModel) {
    const auto cpu = ProductInfoCache::ParseCpuInfo(
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Core i7\ncpu MHz\t\t: 2894.561\n\n"
        "processor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: Core i7\ncpu MHz\t\t: 800.0\n");
    EXPECT_EQ(cpu.manufacturer, "GenuineIntel");
    EXPECT_EQ(cpu.model, "Core i7");
    EXPECT_EQ(cpu.cores, 2u);
    // Taken from the first processor with the fraction cut off, so 2894.561 gives 2894 and the
    // later 800.0 is ignored.
    EXPECT_EQ(cpu.speedMhz, 2894u);
}
