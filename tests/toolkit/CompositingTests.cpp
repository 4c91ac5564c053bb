// Whether the desktop composites: on the offscreen platform it counts as compositing; on an X
// server (Xvfb, when it is installed) the answer follows whoever owns the compositing manager's
// selection, as the probe program shows by taking and releasing it.
#include "tests/fixtures/ProcessRunner.h"
#include "toolkit/Compositing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumidex::toolkit {
namespace {

TEST(Compositing, TheOffscreenPlatformCountsAsCompositing)
{
    EXPECT_TRUE(desktopComposites());
}

TEST(Compositing, OnAnXServerTheSelectionOwnerDecides)
{
    const std::string xvfbRun = "/usr/bin/xvfb-run";
    if (!std::filesystem::exists(xvfbRun)) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    const fixtures::ProcessResult probe =
        fixtures::runProcess(xvfbRun, {"-a", LUMIDEX_COMPOSITING_PROBE}, {{"QT_QPA_PLATFORM", "xcb"}});
    ASSERT_EQ(probe.exitStatus, 0) << probe.standardError;
    EXPECT_EQ(probe.standardOutput, "0\n1\n0\n")
        << "without a compositing manager, with one, and after it ended";
}

} // namespace
} // namespace lumidex::toolkit
