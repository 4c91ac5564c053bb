// Tests of filling message texts: placeholders that fit, and those a translator got wrong.
#include "app/MessageFormat.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lumidex::app {
namespace {

TEST(MessageFormat, FillsTheProgramsFormats)
{
    EXPECT_EQ(formatMessage("%d/%d file(s) processed, %d recovered, %d failed", {7, 9, 6, 1}),
              "7/9 file(s) processed, 6 recovered, 1 failed");
    EXPECT_EQ(formatMessage("You have selected %s in %d item(s) of %s in %d item(s)",
                            {"1.50 KB", 2, std::string("3.00 MB"), std::int64_t {40}}),
              "You have selected 1.50 KB in 2 item(s) of 3.00 MB in 40 item(s)");
    EXPECT_EQ(formatMessage("%s %d%%", {"Current progress:", 42}), "Current progress: 42%");
}

TEST(MessageFormat, DamagedPlaceholdersNeverReadWhatWasNotGiven)
{
    struct Case
    {
        const char* format;
        std::string expected;
    };
    const Case cases[] = {
        {"%d and %d", "1 and text"},     // a text for %d goes in as it is
        {"%s and %s", "1 and text"},     // a number for %s goes in as digits
        {"%d %s %d %s", "1 text %d %s"}, // no argument left: shown as written
        {"%n%p%x%f%c", "%n%p%x%f%c"},    // conversions that are not understood
        {"%*d|%5d|%-4d|%05d|%+d|% d|%.3d", "%*d|    1|text|%05d|%+d|% d|%.3d"},
        {"%ld %lld %I64d %hu", "1 text %I64d %hu"},
        {"%1000d", "%1000d"}, // a width beyond three digits
        {"100%", "100%"},
        {"%", "%"},
        {"%%d", "%d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatMessage(c.format, {1, "text"}), c.expected) << c.format;
    }
    EXPECT_EQ(formatMessage("%5d|%-4d|%05d|%+d|% d|%.3d", {1, 2, 3, 4, 5, 6}), "    1|2   |00003|+4| 5|006");
    EXPECT_EQ(formatMessage("%u %i", {-1, 2}), "-1 2");
    EXPECT_EQ(formatMessage("%999d", {1}).size(), 999u);
    EXPECT_EQ(formatMessage("no placeholders", {1, 2, 3}), "no placeholders");
}

TEST(MessageFormat, BackslashNBecomesALineBreak)
{
    EXPECT_EQ(withLineBreaks("first\\nsecond"), "first\nsecond");
    EXPECT_EQ(withLineBreaks("a\\n\\nb\\"), "a\n\nb\\");
    EXPECT_EQ(withLineBreaks("C:\\new\\folder"), "C:\new\\folder");
    EXPECT_EQ(withLineBreaks("plain"), "plain");
}

} // namespace
} // namespace lumidex::app
