// Tests of recognising media files by their first bytes and of the extension lists.
#include "store/FileType.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;

std::string withBytes(std::string sample, std::size_t offset, std::string_view replacement)
{
    sample.replace(offset, replacement.size(), replacement);
    return sample;
}

TEST(FileType, EveryTypeIsRecognisedByItsHeader)
{
    for (const char* type : {"mpeg", "mp4", "rmvb", "wmv", "avi", "3gp", "mp3", "mid", "wav", "mov", "gif",
                             "bmp", "jpg", "png", "ico"}) {
        EXPECT_EQ(fileTypeOfHeader(sampleOfType(type)), type);
    }
    EXPECT_EQ(fileTypeOfHeader(sampleJpeg()), "jpg") << "JFIF";
    EXPECT_EQ(fileTypeOfHeader(sampleQuickTime()), "mov");
    EXPECT_EQ(fileTypeOfHeader(samplePng()), "png");
}

TEST(FileType, HeadersThatAreAlmostRightHaveNoType)
{
    using namespace std::string_view_literals;
    struct Case
    {
        const char* name;
        std::string header;
    };
    const std::vector<Case> cases = {
        {"heic", sampleOfType("heic")},
        {"zeros", std::string(2048, '\0')},
        {"mpeg_pack_without_system_header", withBytes(sampleOfType("mpeg"), 14, "\0\0\0\0"sv)},
        {"mpeg_system_header_after_32_bytes",
         withBytes(withBytes(sampleOfType("mpeg"), 14, "\0\0\0\0"sv), 29, "\x00\x00\x01\xBB"sv)},
        {"mp3_flags_with_low_bits", withBytes(sampleOfType("mp3"), 5, "\x01"sv)},
        {"mp3_size_byte_with_high_bit", withBytes(sampleOfType("mp3"), 9, "\x80"sv)},
        {"mp3_version_ff", withBytes(sampleOfType("mp3"), 3, "\xFF"sv)},
        {"midi_header_length_7", withBytes(sampleOfType("mid"), 7, "\x07"sv)},
        {"gif_capital_version_letter", withBytes(sampleOfType("gif"), 5, "A")},
        {"bmp_info_header_not_40", withBytes(sampleOfType("bmp"), 14, "\x6C"sv)},
        {"bmp_reserved_word_set", withBytes(sampleOfType("bmp"), 6, "\x01"sv)},
        {"jpeg_app1_without_exif", withBytes(sampleOfType("jpg"), 6, "XMP ")},
        {"jpeg_app0_with_exif", withBytes(sampleOfType("jpg"), 3, "\xE0"sv)},
        {"ico_zero_images", withBytes(sampleOfType("ico"), 4, "\x00"sv)},
        {"ico_directory_past_512_bytes", withBytes(sampleOfType("ico"), 4, "\x20"sv)},
        {"ico_wrong_image_offset", withBytes(sampleOfType("ico"), 18, "\x17"sv)},
        {"ico_reserved_byte_set", withBytes(sampleOfType("ico"), 9, "\x01"sv)},
        {"avi_without_list", withBytes(sampleOfType("avi"), 12, "JUNK")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileTypeOfHeader(c.header), "") << c.name;
    }
}

TEST(FileType, RulesAreTriedInOrder)
{
    // "ftyp" with "isom" is mp4 although "qt  " follows at 16; RIFF with AVI is not wav.
    std::string both = sampleOfType("mp4");
    EXPECT_EQ(fileTypeOfHeader(withBytes(both, 16, "qt  ")), "mp4");
    // Two icons whose offsets chain correctly.
    std::string icons = sampleOfType("ico");
    icons.replace(4, 1, "\x02", 1);
    icons.replace(18, 1, "\x26", 1); // first image at 16 * 2 + 6 = 38
    const std::string second("\x10\x10\x00\x00\x01\x00\x20\x00\x10\x00\x00\x00\x8E\x04\x00\x00", 16);
    icons.replace(22, 16, second); // second image at 38 + 0x468 = 0x48E
    EXPECT_EQ(fileTypeOfHeader(icons), "ico");
}

TEST(FileType, ShortUnreadableOrMissingFilesHaveNoType)
{
    TempFolder temp;
    const std::string jpeg = sampleJpeg();
    writeFile(temp / "511.jpg", jpeg.substr(0, 511));
    writeFile(temp / "512.jpg", jpeg.substr(0, 512));
    std::filesystem::create_directory(temp / "folder.jpg");
    EXPECT_EQ(detectFileType(temp / "511.jpg"), "") << "a 400-byte JPEG is not listed";
    EXPECT_EQ(detectFileType(temp / "512.jpg"), "jpg");
    EXPECT_EQ(detectFileType(temp / "missing.jpg"), "");
    EXPECT_EQ(detectFileType(temp / "folder.jpg"), "");
    EXPECT_EQ(fileTypeOfHeader(jpeg.substr(0, 100)), "");
}

TEST(ExtensionLists, WholeItemsMatchInAnyLetterCase)
{
    struct Case
    {
        ExtensionList list;
        const char* extension;
        bool contained;
    };
    for (const Case& c :
         {Case {ExtensionList::Images, "jpg", true}, Case {ExtensionList::Images, "JPG", true},
          Case {ExtensionList::Images, "tga", true}, Case {ExtensionList::Images, "g", false},
          Case {ExtensionList::Images, "", false}, Case {ExtensionList::Images, "mov", false},
          Case {ExtensionList::Videos, "lrv", true}, Case {ExtensionList::Videos, "3gp", true},
          Case {ExtensionList::Videos, "rm", true}, Case {ExtensionList::Sounds, "rm", true},
          Case {ExtensionList::Sounds, "mid", true}, Case {ExtensionList::Sounds, "mp", false},
          Case {ExtensionList::Videos, "*.mov", false}}) {
        EXPECT_EQ(extensionListContains(c.list, c.extension), c.contained) << c.extension;
    }
}

} // namespace
} // namespace lumidex
