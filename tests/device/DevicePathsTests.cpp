// Tests of the confinement of device paths below the backup root.
#include "device/DevicePaths.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;

// The fixture builds root/dev/Snapshot and a folder beside the root, then links to that folder
// twice: escape at the top of the root and inner below dev. The tests use these links to show that
// a path through either one is refused.
class DevicePathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root + "/dev/Snapshot");
        std::filesystem::create_directories(temp / "outside");
        std::filesystem::create_directory_symlink(temp / "outside", root + "/escape");
        std::filesystem::create_symlink(temp / "outside", root + "/dev/inner");
    }

    TempFolder temp;
    // Declared after temp because members are initialized in declaration order, and this one is
    // built from temp's path.
    std::string root = temp / "root";
};

TEST_F(DevicePathsTest, ResolvesDotsAndSeparatorsBelowTheRoot)
{
    EXPECT_EQ(confinedDevicePath(root, "dev/Snapshot/ab"), root + "/dev/Snapshot/ab");
    EXPECT_EQ(confinedDevicePath(root, "dev//./Snapshot/"), root + "/dev/Snapshot");
    EXPECT_EQ(confinedDevicePath(root, "dev/../new/file"), root + "/new/file");
    // This path resolves to root2 beside the root, a name that starts with the root's own name,
    // and it is still refused, so a plain text prefix match would not pass this case.
    EXPECT_EQ(confinedDevicePath(root, "missing/../../root2").has_value(), false);
}

TEST_F(DevicePathsTest, RefusesPathsThatLeaveTheRootOrNameItOrPassALink)
{
    // The length is given so that the string keeps the NUL and the byte after it.
    const std::string withNul("dev/a\0b", 7);
    const std::string cases[] = {"../x",   "a/../../x", "/etc/passwd", "a//../../x",     "",
                                 ".",      "dev/..",    "./",          withNul,          "escape/x",
                                 "escape", "dev/inner", "dev/inner/x", "dev/../escape/x"};
    for (const std::string& path : cases) {
        EXPECT_FALSE(confinedDevicePath(root, path).has_value()) << path;
    }
    EXPECT_FALSE(confinedDevicePath({}, "dev").has_value());
}

TEST_F(DevicePathsTest, BoundsThePathLength)
{
    std::string longest;
    // 2047 pairs of "./" make 4094 characters, and "ab" brings the total to 4096, which still
    // resolves; one extra leading dot makes 4097, which is refused.
    while (longest.size() < 4094) {
        longest += "./";
    }
    longest += "ab";
    ASSERT_EQ(longest.size(), 4096U);
    EXPECT_EQ(confinedDevicePath(root, longest), root + "/ab");
    EXPECT_FALSE(confinedDevicePath(root, "." + longest).has_value());
}

} // namespace
} // namespace lumidex
