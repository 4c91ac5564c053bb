// Tests of the note-store body decoding: the capped inflate, the protocol-buffer walker and the
// two together, on well-formed, truncated, oversized and hostile input.
#include "records/GzipData.h"
#include "records/NoteBody.h"
#include "records/ProtobufMessage.h"
#include "tests/fixtures/NotesDatabases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumidex {
namespace {

using namespace fixtures;

// Each value is narrowed to a char, so bytes from 0x80 up can be written into a std::string.
std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (const int value : values) {
        result += static_cast<char>(value);
    }
    return result;
}

// The walker checks the whole message: even when field 2 comes first, any malformed part after it
// makes the lookup fail. Only the first field 2 with wire type 2 at the top level counts.
TEST(ProtobufMessage, FindsTheFirstLengthDelimitedFieldOrRejectsTheMessage)
{
    struct Case
    {
        const char* what;
        std::string message;
        std::optional<std::string> field2;
    };
    // Nine bytes with the continuation bit set and a final 1 make a ten-byte varint that uses
    // exactly 64 bits. The two cases that follow go one byte longer or one bit higher.
    const std::string tenByteVarint = bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01});
    const Case cases[] = {
        {"plain", protobufBytesField(2, "text"), "text"},
        {"empty payload", protobufBytesField(2, ""), ""},
        {"the first of two", protobufBytesField(2, "one") + protobufBytesField(2, "two"), "one"},
        {"after every other wire type",
         protobufVarintField(1, 300) + protobufKey(3, 1) + std::string(8, 'x') + protobufKey(4, 5) +
             std::string(4, 'y') + protobufKey(5, 3) + protobufBytesField(2, "inside") + protobufKey(5, 4) +
             protobufBytesField(2, "text"),
         "text"},
        {"largest varint", protobufKey(1, 0) + tenByteVarint + protobufBytesField(2, "t"), "t"},
        {"empty message", "", std::nullopt},
        {"field absent", protobufBytesField(3, "other"), std::nullopt},
        {"field 2 as a varint", protobufVarintField(2, 7), std::nullopt},
        {"length beyond the end", protobufKey(2, 2) + protobufVarint(5) + "abc", std::nullopt},
        {"length of 2^64 - 1", protobufKey(2, 2) + protobufVarint(~0ull) + "abc", std::nullopt},
        {"truncated key", bytes({0x80}), std::nullopt},
        {"truncated varint value", protobufKey(1, 0) + bytes({0xff, 0xff}), std::nullopt},
        {"varint over ten bytes", protobufKey(1, 0) + std::string(10, '\xff') + bytes({0x01}), std::nullopt},
        {"varint over 64 bits", protobufKey(1, 0) + std::string(9, '\xff') + bytes({0x02}), std::nullopt},
        {"truncated fixed64", protobufKey(1, 1) + "1234567", std::nullopt},
        {"truncated fixed32", protobufKey(1, 5) + "123", std::nullopt},
        {"wire type 6", protobufKey(1, 6) + "x", std::nullopt},
        {"wire type 7", protobufKey(1, 7) + "x", std::nullopt},
        {"field number 0", bytes({0x02, 0x00}), std::nullopt},
        {"field number beyond 2^29 - 1", protobufVarint((1ull << 32) | 2) + protobufVarint(0), std::nullopt},
        {"group never closed", protobufKey(5, 3) + protobufBytesField(2, "text"), std::nullopt},
        {"group closed by another number", protobufKey(5, 3) + protobufKey(6, 4), std::nullopt},
        {"group end without start", protobufKey(5, 4), std::nullopt},
        {"groups 65 deep",
         [] {
             // Each pass wraps the previous string in a start-group key and an end-group key for
             // field 5, giving 65 nested levels.
             std::string nested;
             for (int depth = 0; depth < 65; ++depth) {
                 nested = protobufKey(5, 3) + nested + protobufKey(5, 4);
             }
             return nested;
         }(),
         std::nullopt},
        {"well formed before garbage", protobufBytesField(2, "text") + bytes({0xff}), std::nullopt},
    };
    for (const Case& item : cases) {
        // Field 2 inside the group in the wire-type case is skipped, so the walker looks only at
        // top-level fields.
        const std::optional<std::string_view> found = lengthDelimitedField(item.message, 2);
        // The view is copied into a std::string so it can be compared with the expected optional.
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, item.field2) << item.what;
    }
}

TEST(GzipData, InflatesGzipAndZlibStreamsWithinTheLimit)
{
    const std::string text = "A note\n\nwith lines";
    // The second argument to gzipped gives a zlib stream, and bytes after a complete stream are
    // ignored.
    EXPECT_EQ(inflateStream(gzipped(text)), text);
    EXPECT_EQ(inflateStream(gzipped(text, true)), text);
    EXPECT_EQ(inflateStream(gzipped(text) + "trailing bytes"), text);
    EXPECT_EQ(inflateStream(gzipped("")), "");
    // The limit is inclusive: 1000 bytes of output under a limit of 1000 succeed.
    EXPECT_EQ(inflateStream(gzipped(std::string(1000, 'x')), 1000), std::string(1000, 'x'))
        << "exactly the limit";

    const std::string compressed = gzipped(std::string(300000, 'x'));
    EXPECT_EQ(inflateStream(compressed, 299999), std::nullopt) << "one byte over the limit";
    // Cutting the last 9 bytes removes the 8-byte gzip trailer and one byte of the deflate data.
    EXPECT_EQ(inflateStream(compressed.substr(0, compressed.size() - 9)), std::nullopt) << "truncated";
    EXPECT_EQ(inflateStream(compressed.substr(0, 10)), std::nullopt) << "header only";
    std::string flipped = compressed;
    // The byte six from the end lies in the trailer's CRC-32, so only the checksum check can catch
    // it.
    flipped[flipped.size() - 6] = static_cast<char>(flipped[flipped.size() - 6] ^ 0x55);
    EXPECT_EQ(inflateStream(flipped), std::nullopt) << "checksum mismatch";
    EXPECT_EQ(inflateStream(""), std::nullopt);
    EXPECT_EQ(inflateStream("not compressed at all"), std::nullopt);
    EXPECT_EQ(inflateStream(bytes({0x1f, 0x8b, 0x08, 0x00})), std::nullopt);
}

// The size in a gzip trailer is the stream's own claim: a wrong one fails the stream whichever
// inflater reads it, and one beyond what deflate can reach claims no buffer of that size.
TEST(GzipData, ATrailerSizeThatLiesFailsTheStream)
{
    const std::string text(5000, 'n');
    const std::string honest = gzipped(text);
    // Overwrites the last four bytes, the gzip trailer's size field, with the given size in
    // little-endian order, lowest byte first.
    const auto withStatedSize = [&honest](std::uint32_t size) {
        std::string changed = honest;
        for (std::size_t index = 0; index < 4; ++index) {
            changed[changed.size() - 4 + index] = static_cast<char>((size >> (8 * index)) & 0xFF);
        }
        return changed;
    };
    EXPECT_EQ(inflateStream(withStatedSize(5000)), text);
    EXPECT_EQ(inflateStream(withStatedSize(5000), 5000), text) << "exactly the limit";
    // libdeflate inflates into the stated size and a few hundred bytes of room: a size short by
    // less than the room, by the room or by more must all fail, as must one beyond the limit.
    for (const std::uint32_t stated : {4999u, 4800u, 4680u, 4679u, 5001u, 1u, 0u, 60u << 20, 0xFFFFFFFFu}) {
        EXPECT_EQ(inflateStream(withStatedSize(stated)), std::nullopt) << stated;
    }
    // The stated size is true here, but the real 5000 bytes are over the 4999 limit.
    EXPECT_EQ(inflateStream(withStatedSize(5000), 4999), std::nullopt) << "beyond the limit";
    // A stated 4000 fits within the 4500 limit, but the real 5000-byte output does not match it,
    // so the stream fails.
    EXPECT_EQ(inflateStream(withStatedSize(4000), 4500), std::nullopt) << "a lie within the limit";
}

TEST(GzipData, AGzipBombStopsAtTheLimit)
{
    // About 65 KiB that would inflate to 65 MiB: one step past the 64 MiB cap is all that grows.
    const std::string bomb = gzipped(std::string(inflatedSizeLimit + (1u << 20), '\0'));
    // This keeps the input small, so the test checks that the output is capped, not that the input
    // was large.
    ASSERT_LT(bomb.size(), 100000u);
    EXPECT_EQ(inflateStream(bomb), std::nullopt);
}

// The text is found by inflating the data, then taking field 2 of the document, field 3 of that
// and field 2 of that. Markup in the text is returned as typed, and invalid UTF-8 is replaced with
// the UTF-8 replacement character.
TEST(NoteBody, TakesTheTextOfTheDocumentOrNothing)
{
    struct Case
    {
        const char* what;
        std::string data;
        std::optional<std::string> text;
    };
    const std::string text = "Shopping\n\nMilk & eggs\n<div>typed, not markup</div>";
    // A bad or oversized length in the first field 2 rejects the whole body, even when a valid
    // document follows it.
    const Case cases[] = {
        {"real layout", noteBodyData(text), text},
        {"zlib instead of gzip", gzipped(noteDocument(text), true), text},
        {"empty text", noteBodyData(""), ""},
        {"invalid UTF-8 replaced",
         noteBodyData("a\xff"
                      "b"),
         "a\xef\xbf\xbd"
         "b"},
        {"not compressed", noteDocument(text), std::nullopt},
        {"gzip of plain text", gzipped(text), std::nullopt},
        {"document without a note", gzipped(protobufBytesField(2, protobufVarintField(2, 0))), std::nullopt},
        {"note without text",
         gzipped(protobufBytesField(2, protobufBytesField(3, protobufVarintField(1, 0)))), std::nullopt},
        {"truncated inner length",
         gzipped(protobufBytesField(
             2, protobufBytesField(3, protobufKey(2, 2) + protobufVarint(1000) + "short"))),
         std::nullopt},
        {"truncated document", gzipped(noteDocument(text).substr(0, 12)), std::nullopt},
        {"oversized document length",
         gzipped(protobufKey(2, 2) + protobufVarint(1ull << 40) + noteDocument(text)), std::nullopt},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(noteTextOfBody(item.data), item.text) << item.what;
    }
}

// The decoder keeps a running total of inflated bytes across calls. Each body here inflates to a
// little over 1000 bytes, so two fit under 2500 and a third does not; after that, even an empty
// body is refused.
TEST(NoteBody, ADecoderStopsOnceItsBodiesInflatedToTheirLimitTogether)
{
    const std::string body = noteBodyData(std::string(1000, 'a'));
    NoteBodyDecoder decoder(2500);
    EXPECT_TRUE(decoder.textOfBody(body));
    EXPECT_TRUE(decoder.textOfBody(body));
    EXPECT_EQ(decoder.textOfBody(body), std::nullopt) << "a third would pass 2,500 bytes";
    EXPECT_EQ(decoder.textOfBody(noteBodyData("")), std::nullopt) << "nothing more is read";

    // Bodies that fail count with what they inflated.
    const std::string notADocument = gzipped(std::string(2000, '\0'));
    const std::string small = noteBodyData("x");
    NoteBodyDecoder bombs(3000);
    // This body fails but still adds its 2000 inflated bytes; "x" then fits under 3000, and a
    // second 2000 does not.
    EXPECT_EQ(bombs.textOfBody(notADocument), std::nullopt);
    EXPECT_EQ(bombs.textOfBody(small), "x");
    EXPECT_EQ(bombs.textOfBody(notADocument), std::nullopt);
    EXPECT_EQ(bombs.textOfBody(small), std::nullopt);
}

TEST(NoteBody, ADecoderReadsABodyThatInflatesToExactlyItsLimit)
{
    const std::string body = noteBodyData("exactly");
    const std::size_t inflated = noteDocument("exactly").size();
    // The limit is inclusive: a total equal to the inflated size of the document succeeds, and one
    // byte less fails.
    NoteBodyDecoder exactLimit(inflated);
    EXPECT_EQ(exactLimit.textOfBody(body), "exactly");
    NoteBodyDecoder oneByteShort(inflated - 1);
    EXPECT_EQ(oneByteShort.textOfBody(body), std::nullopt);
}

TEST(NoteBody, ReadsTheHexThatSqliteWrites)
{
    const std::string data = noteBodyData("x");
    std::string upper;
    std::string lower;
    // Each byte becomes two hex digits, high nibble first, in both cases.
    for (const char byte : data) {
        constexpr char upperDigits[] = "0123456789ABCDEF";
        constexpr char lowerDigits[] = "0123456789abcdef";
        const auto value = static_cast<unsigned char>(byte);
        upper += {upperDigits[value >> 4], upperDigits[value & 15]};
        lower += {lowerDigits[value >> 4], lowerDigits[value & 15]};
    }
    EXPECT_EQ(noteTextOfHexBody(upper), "x");
    EXPECT_EQ(noteTextOfHexBody(lower), "x");
    EXPECT_EQ(noteTextOfHexBody(upper.substr(1)), std::nullopt) << "odd number of digits";
    EXPECT_EQ(noteTextOfHexBody("1G" + upper.substr(2)), std::nullopt) << "not a digit";
    // An empty string is rejected like empty compressed data.
    EXPECT_EQ(noteTextOfHexBody(""), std::nullopt);
}

} // namespace
} // namespace lumidex
