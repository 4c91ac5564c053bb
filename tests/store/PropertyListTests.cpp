// Tests of property lists from a backup: damaged and hostile binary and XML lists give no tree,
// never a crash, a hang or gigabytes of memory.
#include "platform/PropertyListShape.h"
#include "store/PropertyListFile.h"
#include "tests/fixtures/HostilePropertyLists.h"
#include "tests/fixtures/InfoPlistWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex {
namespace {

using namespace fixtures;
using namespace platform;

TEST(PropertyList, ValidListsParseAndTheirValuesAreRead)
{
    InfoPlistFields fields;
    fields.serialNumber = "F2LQ0TEST001";
    const PropertyList info = parsePropertyList(infoPlistBinary(fields));
    ASSERT_TRUE(info);
    EXPECT_EQ(dictionaryString(info, "Serial Number"), "F2LQ0TEST001");
    // dictionaryDate gives seconds since the Unix epoch here, and the streamed text is the same
    // instant in UTC.
    EXPECT_EQ(dictionaryDate(info, "Last Backup Date"), 1462869012) << "2016-05-10T08:30:12Z";
    EXPECT_EQ(dictionaryString(info, "Installed Applications"), std::nullopt) << "an array is no string";
    EXPECT_EQ(dictionaryString(info, "No Such Key"), std::nullopt);
    // Each manifest is checked in both its XML form and its binary form.
    for (const bool binary : {false, true}) {
        EXPECT_EQ(dictionaryBoolean(parsePropertyList(manifestPlist(true, binary)), "IsEncrypted"), true);
        EXPECT_EQ(dictionaryBoolean(parsePropertyList(manifestPlist(false, binary)), "IsEncrypted"), false);
    }
    // A default PropertyList holds no tree, and the getters answer nullopt on it instead of
    // failing.
    EXPECT_EQ(dictionaryBoolean(PropertyList(), "IsEncrypted"), std::nullopt);
}

// libplist parses nesting by recursion: 100,000 nested arrays (900 KB) overflowed the stack.
TEST(PropertyList, NestingDeeperThanARealListIsRefused)
{
    // The binary depth limit lies between these two cases: 256 nested arrays fit and 257 are
    // refused.
    EXPECT_TRUE(binaryPropertyListFits(nestedArrays(256)));
    EXPECT_FALSE(binaryPropertyListFits(nestedArrays(257)));
    // The parse itself must give no tree for the depth that once overflowed the stack, not only
    // the fit check.
    EXPECT_FALSE(parsePropertyList(nestedArrays(100'000)));

    // Builds depth opening tags, each followed by inner, and then depth closing tags, so inner
    // lands once at every level.
    const auto nestedXml = [](int depth, const std::string& inner) {
        std::string text = "<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\">";
        for (int level = 0; level < depth; ++level) {
            text += "<array>" + inner;
        }
        for (int level = 0; level < depth; ++level) {
            text += "</array>";
        }
        return text + "</plist>";
    };
    // The comment inside each level holds an <array> that must not count; if it did, 250 levels
    // would be measured as 500.
    EXPECT_TRUE(xmlPropertyListFits(nestedXml(250, "<true/><!-- <array> -->")));
    // In XML, 256 levels are already refused, although 256 binary arrays fit.
    EXPECT_FALSE(xmlPropertyListFits(nestedXml(256, "")));
    // Each level's CDATA holds two closing tags. If they were counted, every level would close
    // more than it opens, and the measured depth would stay near zero instead of reaching 300.
    EXPECT_FALSE(xmlPropertyListFits(nestedXml(300, "<string><![CDATA[</array></array>]]></string>")))
        << "closing tags inside CDATA close nothing";
    EXPECT_FALSE(parsePropertyList(nestedXml(1'000'000, "")));
    EXPECT_FALSE(xmlPropertyListFits("<plist><array")) << "a tag without its end";
}

// libplist copies an object for every reference to it: 24 arrays that each hold the next twice
// (345 bytes) took 2 GB and 8 s; 26 of them ran out of memory and crashed.
TEST(PropertyList, SharedObjectsThatWouldExpandBeyondTheLimitsAreRefused)
{
    EXPECT_TRUE(binaryPropertyListFits(doublingArrays(19))) << "2^19 - 1 nodes";
    EXPECT_FALSE(binaryPropertyListFits(doublingArrays(20))) << "more than a million nodes";
    EXPECT_FALSE(parsePropertyList(doublingArrays(26)));

    // One string of 1 MiB held 100 times: 100 MiB of copies.
    std::string big = "\x5F\x12" + std::string("\x00\x10\x00\x00", 4) + std::string(1u << 20, 'v');
    // Object 0 is filled in below, and object 1 is the 1 MiB string.
    std::vector<std::string> objects = {"", big};
    objects[0] = std::string(1, '\xAF') + "\x10\x64";
    // Appends 100 four-byte entries to object 0, one for each of the 100 holdings counted above.
    for (int index = 0; index < 100; ++index) {
        objects[0] += std::string("\x00\x00\x00\x01", 4);
    }
    EXPECT_FALSE(binaryPropertyListFits(binaryPropertyList(objects)));
    // The limits here line up with the cases above: depth 256, 1,000,000 nodes (2^19 - 1 fits,
    // 2^20 - 1 = 1,048,575 does not) and 200 MiB = 209,715,200 bytes, which admits the 100 MiB of
    // copies that the default refuses.
    EXPECT_TRUE(binaryPropertyListFits(binaryPropertyList(objects), {256, 1'000'000, 200u << 20}));
}

TEST(PropertyList, MalformedBinaryListsAreRefused)
{
    // The baseline that each damaged case departs from; offsets_beyond_the_file keeps all of it
    // except its last eight bytes, which are set to 0xFF.
    const std::string valid = binaryPropertyList({arrayObject({1}), "\x51x"});
    ASSERT_TRUE(binaryPropertyListFits(valid));
    ASSERT_TRUE(parsePropertyList(valid));
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    for (const Case& c : {
             Case {"self_containing", binaryPropertyList({arrayObject({0})})},
             Case {"cycle_of_two", binaryPropertyList({arrayObject({1}), arrayObject({0})})},
             Case {"reference_to_no_object", binaryPropertyList({arrayObject({7})})},
             Case {"string_past_the_table",
                   binaryPropertyList({"\x55"
                                       "ab"})},
             Case {"count_marker_not_an_integer",
                   binaryPropertyList({"\x5F\x51"
                                       "a"})},
             Case {"unknown_type", binaryPropertyList({"\x70"})},
             Case {"header_only", std::string("bplist00")},
             Case {"trailer_only", "bplist00" + std::string(32, '\0')},
             Case {"offsets_beyond_the_file", valid.substr(0, valid.size() - 8) + std::string(8, '\xFF')},
         }) {
        // Both the fit check and the parser must refuse each case, so neither can be relied on to
        // cover for the other.
        EXPECT_FALSE(binaryPropertyListFits(c.bytes)) << c.name;
        EXPECT_FALSE(parsePropertyList(c.bytes)) << c.name;
    }
}

// Every truncation and every flipped byte of a real Info.plist: a clear empty result or a tree,
// never a crash (the sanitizer build runs this too).
TEST(PropertyList, TruncatedAndDamagedListsNeverCrash)
{
    for (const bool binary : {true, false}) {
        const std::string whole = binary ? infoPlistBinary({}) : infoPlistText({});
        ASSERT_TRUE(parsePropertyList(whole)) << binary;
        // Every proper prefix from zero bytes up to one byte short is tried; the whole list was
        // checked just above.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            const PropertyList root = parsePropertyList(whole.substr(0, length));
            if (binary) {
                // For binary lists, no prefix may still yield the serial number. For XML lists,
                // only the absence of a crash is checked.
                EXPECT_EQ(dictionaryString(root, "Serial Number"), std::nullopt) << length;
            }
        }
        for (std::size_t position = 0; position < whole.size(); ++position) {
            // The three masks flip the lowest bit, the highest bit and all eight bits of the byte.
            for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
                std::string damaged = whole;
                damaged[position] = static_cast<char>(damaged[position] ^ mask);
                // The result is ignored: a tree and an empty result both pass, and only a crash or
                // a sanitizer report fails the test.
                parsePropertyList(damaged);
            }
        }
    }
}

} // namespace
} // namespace lumidex
