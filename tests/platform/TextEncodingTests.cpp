// Tests of text decoding for hand-edited files, of UTF-16 measuring, and of whole-file reading
// and atomic replacement.
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "platform/TextEncoding.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace lumidex::platform {
namespace {

using fixtures::TempFolder;
using fixtures::writeFile;
using namespace std::string_literals;

const std::string fffd = "\xEF\xBF\xBD";

TEST(TextEncoding, DecodesEachKindOfFile)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string text;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"empty", "", "", TextEncoding::Utf8},
        {"plain ASCII", "[A]\nk=v", "[A]\nk=v", TextEncoding::Utf8},
        {"UTF-8",
         "k=\xC3\x9C"
         "ber",
         "k=\xC3\x9C"
         "ber",
         TextEncoding::Utf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBFk=\xC3\xBC", "k=\xC3\xBC", TextEncoding::Utf8WithBom},
        {"UTF-16 LE with BOM", "\xFF\xFEk\0=\0\xFC\0"s, "k=\xC3\xBC", TextEncoding::Utf16LittleEndianWithBom},
        {"UTF-16 BE with BOM", "\xFE\xFF\0k\0=\0\xFC"s, "k=\xC3\xBC", TextEncoding::Utf16BigEndianWithBom},
        {"UTF-16 LE without BOM", "[\0A\0]\0\n\0"s, "[A]\n", TextEncoding::Utf16LittleEndianWithoutBom},
        {"UTF-16 BE without BOM", "\0[\0A\0]\0\n"s, "[A]\n", TextEncoding::Utf16BigEndianWithoutBom},
        {"Windows-1252",
         "k=\xDC"
         "ber \x80 \x93x\x94",
         "k=\xC3\x9C"
         "ber \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D",
         TextEncoding::Ansi},
        {"Windows-1252 undefined bytes stay as C1 characters", "\x81\x8D\x8F\x90\x9D",
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", TextEncoding::Ansi},
        {"UTF-8 whose end was zero-filled", "k=v\n\0\0\0\0\0\0"s, "k=v\n\0\0\0\0\0\0"s, TextEncoding::Utf8},
        {"UTF-16 surrogate pair", "\xFF\xFE=\0\x3D\xD8\xF1\xDC"s, "=\xF0\x9F\x93\xB1",
         TextEncoding::Utf16LittleEndianWithBom},
    };
    for (const Case& c : cases) {
        const DecodedText decoded = decodeText(c.bytes);
        EXPECT_EQ(decoded.text, c.text) << c.what;
        EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
        EXPECT_FALSE(decoded.endsInsideCharacter) << c.what;
        EXPECT_FALSE(decoded.hadUndecodableBytes) << c.what;
    }
}

TEST(TextEncoding, CutAndBrokenCharactersAreFlagged)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string text;
        TextEncoding encoding;
        bool cut;
        bool undecodable;
    };
    const Case cases[] = {
        // A UTF-8 file cut inside its last character is still UTF-8, not Windows-1252 mojibake.
        {"UTF-8 cut in a character", "k=\xC3\xBC\xC3", "k=\xC3\xBC" + fffd, TextEncoding::Utf8, true, false},
        {"UTF-8 BOM with a stray byte",
         "\xEF\xBB\xBF"
         "a\xFF"
         "b",
         "a" + fffd + "b", TextEncoding::Utf8WithBom, false, true},
        {"UTF-16 with an odd byte count",
         "\xFF\xFE"
         "a\0b"s,
         "a" + fffd, TextEncoding::Utf16LittleEndianWithBom, true, false},
        {"UTF-16 ending after a high surrogate",
         "\xFF\xFE"
         "a\0\x3D\xD8"s,
         "a" + fffd, TextEncoding::Utf16LittleEndianWithBom, true, false},
        {"UTF-16 with a lone low surrogate", "\xFE\xFF\xDC\x00\x00z"s, fffd + "z",
         TextEncoding::Utf16BigEndianWithBom, false, true},
        {"UTF-16 with a high surrogate before a plain unit", "\xFF\xFE\x3D\xD8z\0"s, fffd + "z",
         TextEncoding::Utf16LittleEndianWithBom, false, true},
    };
    for (const Case& c : cases) {
        const DecodedText decoded = decodeText(c.bytes);
        EXPECT_EQ(decoded.text, c.text) << c.what;
        EXPECT_EQ(decoded.encoding, c.encoding) << c.what;
        EXPECT_EQ(decoded.endsInsideCharacter, c.cut) << c.what;
        EXPECT_EQ(decoded.hadUndecodableBytes, c.undecodable) << c.what;
    }
}

TEST(TextEncoding, ZeroBytesWithoutAPatternAreNoUtf16)
{
    // Zeros on both positions, as in a binary file or a damaged one, keep the 8-bit reading.
    const DecodedText mixed = decodeText("a\0\0b\0c\0\0d\0\0e\0\0"s);
    EXPECT_EQ(mixed.encoding, TextEncoding::Utf8);
    // Text in another script has few zero bytes in UTF-16; its ASCII keys still give it away.
    const std::string cjkLine = utf8ToUtf16("k=\xE7\xAE\x80\xE4\xBD\x93\n", ByteOrder::LittleEndian);
    EXPECT_EQ(decodeText(cjkLine + cjkLine).encoding, TextEncoding::Utf16LittleEndianWithoutBom);
}

TEST(TextEncoding, Utf16RoundTrip)
{
    const std::string text = "Stra\xC3\x9F"
                             "e \xE2\x82\xAC \xF0\x9F\x93\xB1";
    for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
        const std::string bytes = utf8ToUtf16(text, order);
        EXPECT_EQ(bytes.size(), 2u * 11u);
        EXPECT_EQ(utf16ToUtf8(bytes, order), text);
    }
    EXPECT_EQ(utf8ToUtf16("A", ByteOrder::LittleEndian), "A\0"s);
    EXPECT_EQ(utf8ToUtf16("A", ByteOrder::BigEndian), "\0A"s);
    EXPECT_EQ(utf8ToUtf16("\xFF", ByteOrder::BigEndian), "\xFF\xFD");
    EXPECT_EQ(ansiToUtf8("caf\xE9"), "caf\xC3\xA9");
}

TEST(Text, Utf8ValidityAndUtf16Measures)
{
    EXPECT_EQ(checkUtf8("plain \xC3\xBC"), Utf8Validity::Valid);
    EXPECT_EQ(checkUtf8("cut \xF0\x9F\x93"), Utf8Validity::CutAtEnd);
    EXPECT_EQ(checkUtf8("bad \xF0\x9F"
                        "x"),
              Utf8Validity::Invalid);
    EXPECT_EQ(checkUtf8("\xFF"), Utf8Validity::Invalid);

    const std::string phone = "\xF0\x9F\x93\xB1"; // one character, two UTF-16 units
    EXPECT_EQ(utf16Length("ab\xC3\xBC" + phone), 5u);
    EXPECT_EQ(utf16Length("a\xFF"), 2u);
    EXPECT_EQ(utf16Prefix("ab" + phone + "c", 3), "ab") << "a surrogate pair is never split";
    EXPECT_EQ(utf16Prefix("ab" + phone + "c", 4), "ab" + phone);
    EXPECT_EQ(utf16Prefix("a\xC3\xBC"
                          "c",
                          2),
              "a\xC3\xBC");
    EXPECT_EQ(utf16Prefix("abc", 10), "abc");
}

TEST(Files, ReadFileBytesCapsWhatItReads)
{
    TempFolder temp;
    writeFile(temp / "data", "0123456789");
    std::string bytes;
    EXPECT_EQ(readFileBytes(temp / "data", 100, bytes), 0);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(readFileBytes(temp / "data", 4, bytes), EFBIG);
    EXPECT_EQ(bytes, "0123");
    EXPECT_EQ(readFileBytes(temp / "missing", 100, bytes), ENOENT);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(readFileBytes(temp.path(), 100, bytes), EISDIR);
}

TEST(Files, ReplaceFileAtomicallyReplacesWholeAndKeepsPermissions)
{
    TempFolder temp;
    const std::string path = temp / "config.ini";
    ASSERT_EQ(replaceFileAtomically(path, "first"), 0);
    EXPECT_EQ(fixtures::readFile(path), "first");

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(replaceFileAtomically(path, "second, longer than the first"), 0);
    EXPECT_EQ(fixtures::readFile(path), "second, longer than the first");
    struct stat info = {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    std::vector<FolderEntry> entries;
    ASSERT_EQ(listFolder(temp.path(), entries), 0);
    ASSERT_EQ(entries.size(), 1u) << "no temporary file is left behind";
    EXPECT_EQ(entries[0].name, "config.ini");
}

TEST(Files, AFailedReplacementLeavesTheFileAsItWas)
{
    TempFolder temp;
    EXPECT_EQ(replaceFileAtomically(temp / "missing/config.ini", "x"), ENOENT);

    const std::string folder = temp / "locked";
    writeFile(folder + "/config.ini", "original");
    ASSERT_EQ(::chmod(temp.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((folder + "/config.ini").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0); // the file is writable, its folder is not
    const int status = fixtures::runUnprivileged([&] {
        const std::int32_t error = replaceFileAtomically(folder + "/config.ini", "new");
        return error == EACCES ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fixtures::readFile(folder + "/config.ini"), "original");
    std::vector<FolderEntry> entries;
    ASSERT_EQ(listFolder(folder, entries), 0);
    EXPECT_EQ(entries.size(), 1u);
}

} // namespace
} // namespace lumidex::platform
