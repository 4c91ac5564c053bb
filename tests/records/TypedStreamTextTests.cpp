// Tests of the typedstream reader on archives shaped as iOS writes message.attributedBody, and
// on truncated, oversized and hostile ones.
#include "records/TypedStreamText.h"
#include "tests/fixtures/MessagesDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace lumidex {
namespace {

using namespace std::string_literals;
using fixtures::typedStreamArchive;

// For every text, both class forms the fixture can write must read back byte for byte. The lengths
// sit at the edges of the count widths noted beside them. The last text holds the string-bytes
// marker inside its own content, so finding those bytes within the text must not change what is
// read.
TEST(TypedStreamText, ReadsTheStringOfEveryCountWidthAndClassForm)
{
    const std::string texts[] = {
        "",
        "Hello",
        "Café ☕ 👍",
        std::string(127, 'a'),   // the longest one-byte count
        std::string(128, 'b'),   // 0x81 and two bytes
        std::string(32767, 'c'), // the longest two-byte count
        std::string(70000, 'd'), // 0x82 and four bytes
        "line one\nline two"s,
        "NSString inside the text \x84\x01+ and a marker"s,
    };
    for (const std::string& text : texts) {
        for (const bool mutableClasses : {false, true}) {
            EXPECT_EQ(typedStreamText(typedStreamArchive(text, mutableClasses)), text)
                << text.size() << " bytes, mutable " << mutableClasses;
        }
    }
}

TEST(TypedStreamText, GivesNothingForWhatIsNotAWholeArchive)
{
    const std::string archive = typedStreamArchive("Hello there");
    // countAt is the offset just past the three bytes "\x84\x01+", which is where the string's
    // count begins. For "Hello there" the count of 11 fits in one byte, and the text follows it
    // directly.
    const std::size_t countAt = archive.find("\x84\x01+"s) + 3;
    // withCount replaces the single count byte at countAt with the given bytes and keeps
    // everything after it, so each damaged-count case differs from the valid archive only in its
    // count.
    const auto withCount = [&](const std::string& count) {
        return archive.substr(0, countAt) + count + archive.substr(countAt + 1);
    };
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Every case must give std::nullopt rather than partial text. The cases cover a wrong
    // signature or version in the first 16 bytes, missing classes or marker, truncation at each
    // step, counts that run past the end or are negative or huge, and tag or real-number bytes
    // where a count should be.
    const Case cases[] = {
        {"empty", ""},
        {"plain text", "Hello there"},
        {"big-endian signature", "\x04\x0btypedstream\x81\xe8\x03"s + archive.substr(16)},
        {"another streamer version", "\x03"s + archive.substr(1)},
        {"header only", archive.substr(0, 16)},
        {"no attributed string class",
         "\x04\x0bstreamtyped\x81\xe8\x03\x84\x84\x08NSString\x01\x84\x01+\x02hi"s},
        {"no string class", archive.substr(0, archive.find("NSString") - 2)},
        {"no string bytes marker", archive.substr(0, countAt - 3)},
        {"cut before the count", archive.substr(0, countAt)},
        {"cut inside the text", archive.substr(0, countAt + 5)},
        {"count beyond the end", withCount("\x7f")},
        {"two-byte count cut short", withCount("\x81\x10")},
        {"four-byte count cut short", withCount("\x82\x10\x00\x00")},
        {"negative two-byte count", withCount("\x81\xff\xff")},
        {"negative four-byte count", withCount("\x82\xff\xff\xff\xff")},
        {"four-byte count of 2 GiB", withCount("\x82\x00\x00\x00\x7f")},
        {"a tag as count", withCount("\x84")},
        {"a real number as count", withCount("\x83")},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(typedStreamText(item.bytes), std::nullopt) << item.name;
    }
}

// Of two archived strings, the one whose classes come first is read, whichever forms of the
// classes either uses.
TEST(TypedStreamText, TheFirstClassIntroducedIsRead)
{
    for (const bool firstMutable : {false, true}) {
        for (const bool secondMutable : {false, true}) {
            const std::string second = typedStreamArchive("second", secondMutable);
            // The second archive's first 16 bytes are dropped, so one header is followed by two
            // archived strings. All four combinations of class forms must still yield "first".
            const std::string archive = typedStreamArchive("first", firstMutable) + second.substr(16);
            EXPECT_EQ(typedStreamText(archive), "first") << firstMutable << secondMutable;
        }
    }
}

TEST(TypedStreamText, AnArchiveBeyondTheCapIsNotRead)
{
    std::string archive = typedStreamArchive("small");
    // Padded with zero bytes to exactly maxTypedStreamBytes the archive still reads, and one byte
    // more gives nullopt. The cap is therefore inclusive and applies to the whole input, trailing
    // bytes included, even though the string ends long before it.
    archive.resize(maxTypedStreamBytes, '\0');
    EXPECT_EQ(typedStreamText(archive), "small") << "the cap itself is read";
    archive.push_back('\0');
    EXPECT_EQ(typedStreamText(archive), std::nullopt);
}

TEST(TypedStreamText, TheBytesComeAsArchivedEvenWhenTheyAreNotUtf8)
{
    // Invalid UTF-8 bytes and an embedded NUL come back unchanged from typedStreamText.
    const std::string bytes = "ab\xff\xfe"s + "\0c"s;
    EXPECT_EQ(typedStreamText(typedStreamArchive(bytes)), bytes)
        << "repairing the text is the reader's part, as for every column";
}

TEST(TypedStreamText, TheHexOfABodyGivesItsTextOrThePlaceholder)
{
    // hex writes two upper-case digits per byte, high nibble first, so the byte 0xAB becomes "AB".
    const auto hex = [](const std::string& bytes) {
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string text;
        for (const char byte : bytes) {
            text += digits[static_cast<unsigned char>(byte) >> 4];
            text += digits[static_cast<unsigned char>(byte) & 0xF];
        }
        return text;
    };
    const auto lowerCase = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](char character) {
            return character >= 'A' && character <= 'F' ? character + 32 : character;
        });
        return text;
    };
    // The archived 0xFF byte must come out of attributedBodyText as U+FFFD (EF BF BD), so this
    // path repairs invalid UTF-8 where typedStreamText does not.
    const std::string archive = hex(typedStreamArchive("Hi \xff there"));
    const std::string unreadable(unreadableMessageText);
    struct Case
    {
        std::string column;
        std::string text;
    };
    // An odd number of digits or a non-hex pair gives the placeholder unreadableMessageText, while
    // an empty column gives empty text. An embedded NUL cuts the text at it. A column of 2 *
    // maxTypedStreamBytes + 2 zero digits decodes to one byte over the cap and so gives the
    // placeholder.
    const Case cases[] = {
        {archive, "Hi \xEF\xBF\xBD there"},
        {"", ""},
        {archive.substr(1), unreadable},
        {archive.substr(0, archive.size() - 1), unreadable},
        {"zz" + archive.substr(2), unreadable},
        {lowerCase(archive), "Hi \xEF\xBF\xBD there"}, // hex() writes upper case, but either is read
        {hex(typedStreamArchive("up to\0 a NUL"s)), "up to"},
        {hex("not an archive"), unreadable},
        {std::string(2 * maxTypedStreamBytes + 2, '0'), unreadable},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(attributedBodyText(item.column.c_str()), item.text) << item.column.substr(0, 40);
    }
}

} // namespace
} // namespace lumidex
