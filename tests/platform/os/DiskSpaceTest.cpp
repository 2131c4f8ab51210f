#include "os/DiskSpace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TempProductRoot.h"

namespace fs = std::filesystem;

// A folder about to be made is measured where it will be; another file system is told apart.
TEST(DiskSpace, AFolderNotMadeYetCountsAsItsParentsDisk) {
    TempProductRoot root;
    const os::DiskSpace here = os::SpaceAt(root.Path());
    ASSERT_TRUE(here.known);
    EXPECT_GT(here.available, 0u);
    const os::DiskSpace later = os::SpaceAt(root.Path() / "Documents" / "Reports");
    ASSERT_TRUE(later.known);
    EXPECT_EQ(later.device, here.device);
    struct stat shm {};
    if (::stat("/dev/shm", &shm) == 0 && static_cast<std::uint64_t>(shm.st_dev) != here.device) {
        EXPECT_NE(os::SpaceAt("/dev/shm").device, here.device);
    }
    EXPECT_FALSE(os::SpaceAt("").known);
}
