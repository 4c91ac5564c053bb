// Tests of recognising media files by their first bytes and of the extension lists.
#include "store/FileType.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumidex {
namespace {

using namespace fixtures;
using namespace std::string_literals;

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

TEST(FileType, HeadersThatAreAlmostRightHaveNoClassicType)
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
        EXPECT_EQ(fileTypeOfHeader(c.header, MediaRules::Classic), "") << c.name;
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

// A header of 2 KiB: `lead` then zeros, so that no rule sees a signature in the padding.
std::string padded(std::string_view lead)
{
    std::string header(lead);
    header.resize(2048, '\0');
    return header;
}

// An ftyp box of `size` bytes with the major brand and the compatible brands given.
std::string fileTypeBox(std::string_view major, std::string_view compatible, std::uint8_t size)
{
    std::string box("\0\0\0", 3);
    box += static_cast<char>(size);
    box += "ftyp";
    box += major;
    box += std::string(4, '\0');
    box += compatible;
    return padded(box);
}

// Two ADTS frames of `length` bytes each, the second starting where the first one says.
std::string adtsFrames(std::size_t length, bool secondSync = true)
{
    std::string frame = "\xFF\xF1\x50\x80"s;
    frame += static_cast<char>((length >> 3) & 0xFF);
    frame += static_cast<char>(((length & 0x07) << 5) | 0x1F);
    frame += "\xFC"s;
    frame.resize(length, '\x21');
    std::string both = frame + frame;
    if (!secondSync) {
        both[length] = 'x';
    }
    return padded(both);
}

// A little-endian TIFF whose first directory holds one entry with `tag`.
std::string tiffWithTag(std::uint16_t tag)
{
    std::string tiff("II*\0\x08\0\0\0\x01\0", 10);
    tiff += static_cast<char>(tag & 0xFF);
    tiff += static_cast<char>(tag >> 8);
    tiff += std::string("\x01\0\x04\0\0\0\x01\x04\0\0", 10);
    return padded(tiff);
}

TEST(FileType, CurrentRulesRecogniseWhatPhonesAndMessengersWrite)
{
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg makes the test media";
    }
    PictureOptions picture;
    picture.width = 256;
    picture.height = 192;
    PictureOptions withExif = picture;
    withExif.withExif = true;
    const struct
    {
        const char* name;
        std::string bytes;
        const char* type;
    } cases[] = {
        {"HEIC photo", makeHeic(picture), "heic"},
        {"AVIF picture", makeAvif(picture), "avif"},
        {"JPEG with Exif", makeJpeg(withExif), "jpg"},
        {"TIFF", makeTiff(256, 192), "tif"},
        {"WebP", makeWebp(256, 192), "webp"},
        {"Messages voice message", makeCafVoiceMessage(), "caf"},
        {"WhatsApp voice note", makeOpusVoiceNote(), "opus"},
        {"M4A", makeM4aSound(), "m4a"},
        {"AAC in ADTS frames", makeAacAdts(), "aac"},
        {"FLAC", makeFlacSound(), "flac"},
        {"voicemail", makeAmrVoicemail(), "amr"},
        {"QuickTime movie", makeQuickTimeMovie(), "mov"},
        {"MP4 movie", makeMp4Movie(), "mp4"},
    };
    for (const auto& c : cases) {
        ASSERT_GE(c.bytes.size(), fileTypeHeaderSize) << c.name;
        EXPECT_EQ(fileTypeOfHeader(c.bytes), c.type) << c.name;
    }
    EXPECT_EQ(fileTypeOfHeader(makeHeic(picture), MediaRules::Classic), "") << "not a classic type";
    EXPECT_EQ(fileTypeOfHeader(makeCafVoiceMessage(), MediaRules::Classic), "");
}

TEST(FileType, CurrentRulesLookPastTheMagicNumber)
{
    using namespace std::string_literals;
    const struct
    {
        const char* name;
        std::string header;
        const char* type;
    } cases[] = {
        {"jpeg quantisation table first", padded("\xFF\xD8\xFF\xDB\x00\x43"s), "jpg"},
        {"jpeg ICC profile first", padded("\xFF\xD8\xFF\xE2\x0C\x58ICC_PROFILE"s), "jpg"},
        {"jpeg Adobe segment first", padded("\xFF\xD8\xFF\xEE\x00\x0E"s), "jpg"},
        {"jpeg comment first", padded("\xFF\xD8\xFF\xFE\x00\x10"s), "jpg"},
        {"jpeg xmp segment", padded("\xFF\xD8\xFF\xE1\x01\x00http://ns.adobe.com/xap/1.0/"s), "jpg"},
        {"jpeg end of image as first marker", padded("\xFF\xD8\xFF\xD9\x00\x10"s), ""},
        {"jpeg segment length 0", padded("\xFF\xD8\xFF\xDB\x00\x00"s), ""},
        {"heif brand heic behind generic mif1", fileTypeBox("mif1", "mif1heicmiaf", 28), "heic"},
        {"heif brand avif behind generic mif1", fileTypeBox("mif1", "avifmif1miaf", 28), "avif"},
        {"heif 10-bit heix", fileTypeBox("heix", "mif1heix", 24), "heic"},
        {"heif sequence", fileTypeBox("msf1", "msf1hevc", 24), "heic"},
        {"generic heif", fileTypeBox("mif1", "mif1miaf", 24), "heif"},
        {"heic brand past the box's end", fileTypeBox("mif1", "mif1heic", 20), "heif"},
        {"box too small for brands", fileTypeBox("heic", "", 12), ""},
        {"m4a", fileTypeBox("M4A ", "M4A isom", 24), "m4a"},
        {"audio book", fileTypeBox("M4B ", "M4B isom", 24), "m4b"},
        {"itunes video", fileTypeBox("M4V ", "M4V M4A ", 24), "m4v"},
        {"psp video", fileTypeBox("MSNV", "MSNVmp42", 24), "mp4"},
        {"mp41", fileTypeBox("mp41", "mp41isom", 24), "mp4"},
        {"flash video", fileTypeBox("f4v ", "isommp42", 24), "f4v"},
        {"3gpp2", fileTypeBox("3g2a", "3g2a", 20), "3g2"},
        {"unknown brand", fileTypeBox("abcd", "efgh", 20), ""},
        {"tiff", tiffWithTag(0x0100), "tif"},
        {"dng", tiffWithTag(0xC612), "dng"},
        {"big-endian tiff", padded("MM\0*\0\0\0\x08\0\0"s), "tif"},
        {"tiff directory inside its header", padded("II*\0\x04\0\0\0"s), ""},
        {"canon raw", padded("II*\0\x10\0\0\0CR\x02\0"s), "cr2"},
        {"webp lossless", padded("RIFF\x40\0\0\0WEBPVP8L"s), "webp"},
        {"riff webp without a vp8 chunk", padded("RIFF\x40\0\0\0WEBPJUNK"s), ""},
        {"caf", padded("caff\x00\x01\x00\x00desc"s), "caf"},
        {"caf version 2", padded("caff\x00\x02\x00\x00desc"s), ""},
        {"amr wide band", padded("#!AMR-WB\n"s), "amr"},
        {"ogg opus", padded("OggS\0\x02"s + std::string(20, '\0') + "\x01\x13OpusHead"s), "opus"},
        {"ogg vorbis", padded("OggS\0\x02"s + std::string(20, '\0') + "\x01\x1E\x01vorbis"s), "ogg"},
        {"ogg theora", padded("OggS\0\x02"s + std::string(20, '\0') + "\x01\x2A\x80theora"s), "ogv"},
        {"ogg of another version", padded("OggS\x01\x02"s), ""},
        {"two adts frames", adtsFrames(200), "aac"},
        {"adts frame without a second one", adtsFrames(200, false), ""},
        {"adts frame longer than the header", adtsFrames(600, false), "aac"},
        {"adts frame length below its header", adtsFrames(5), ""},
        {"flac", padded("fLaC\0\0\0\x22"s), "flac"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileTypeOfHeader(c.header), c.type) << c.name;
    }
}

TEST(FileType, ClassicRulesComeFirst)
{
    using namespace std::string_literals;
    // An iso major brand is mp4 whatever compatible brands follow; JFIF and Exif stay jpg.
    EXPECT_EQ(fileTypeOfHeader(fileTypeBox("isom", "isomheic", 24)), "mp4");
    EXPECT_EQ(fileTypeOfHeader(fileTypeBox("qt  ", "qt  heic", 24)), "mov");
    EXPECT_EQ(fileTypeOfHeader(sampleOfType("heic")), "heic");
    EXPECT_EQ(fileTypeOfHeader(sampleOfType("heic"), MediaRules::Classic), "");
    EXPECT_EQ(fileTypeOfHeader(padded("\xFF\xD8\xFF\xDB\x00\x43"s), MediaRules::Classic), "");
}

TEST(FileType, ComparisonsCanTurnTheCurrentRulesOff)
{
    ::setenv("LUMIDEX_MEDIA_RULES", "classic", 1);
    EXPECT_EQ(mediaRulesInUse(), MediaRules::Classic);
    ::setenv("LUMIDEX_MEDIA_RULES", "current", 1);
    EXPECT_EQ(mediaRulesInUse(), MediaRules::Current);
    ::unsetenv("LUMIDEX_MEDIA_RULES");
    EXPECT_EQ(mediaRulesInUse(), MediaRules::Current);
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
         {Case {ExtensionList::Images, "jpg", true},    Case {ExtensionList::Images, "JPG", true},
          Case {ExtensionList::Images, "tga", true},    Case {ExtensionList::Images, "g", false},
          Case {ExtensionList::Images, "", false},      Case {ExtensionList::Images, "mov", false},
          Case {ExtensionList::Videos, "lrv", true},    Case {ExtensionList::Videos, "3gp", true},
          Case {ExtensionList::Videos, "rm", true},     Case {ExtensionList::Sounds, "rm", true},
          Case {ExtensionList::Sounds, "mid", true},    Case {ExtensionList::Sounds, "mp", false},
          Case {ExtensionList::Videos, "*.mov", false}, Case {ExtensionList::Images, "HEIC", true},
          Case {ExtensionList::Images, "avif", true},   Case {ExtensionList::Images, "webp", true},
          Case {ExtensionList::Sounds, "opus", true},   Case {ExtensionList::Sounds, "flac", true},
          Case {ExtensionList::Sounds, "aac", true},    Case {ExtensionList::Videos, "ogv", true},
          Case {ExtensionList::Videos, "heic", false},  Case {ExtensionList::Sounds, "heic", false}}) {
        EXPECT_EQ(extensionListContains(c.list, c.extension), c.contained) << c.extension;
    }
}

} // namespace
} // namespace lumidex
