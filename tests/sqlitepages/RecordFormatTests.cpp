// Record headers are believed only when every serial type fits its column.
#include "sqlitepages/DatabaseHeader.h"
#include "sqlitepages/RecordFormat.h"
#include "tests/sqlitepages/CarverTestSupport.h"

#include <gtest/gtest.h>

namespace lumidex::tests {
namespace {

using namespace std::string_literals;
using sqlitepages::decodeRecord;

// NULL row id, a 5-byte text "hello", a real, the integer 1 (serial type 9).
const std::string goodRecord = "\x05\x00\x17\x07\x09"s + "hello" + "\x41\xD4\xDC\x93\x80\x20\x00\x00"s;

TEST(RecordFormat, DecodesARecordThatFitsTheTable)
{
    const auto record = decodeRecord(goodRecord, 0, noteShape());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->end, goodRecord.size());
    EXPECT_EQ(record->values[1].bytes, "hello");
    EXPECT_EQ(record->values[3].integer, 1);
}

TEST(RecordFormat, RefusesRecordsThatDoNotFitTheTable)
{
    struct Case
    {
        const char* fault;
        std::string bytes;
    };
    const Case cases[] = {
        {"row id column holds an integer", "\x05\x01\x17\x07\x09"s + "\x01hello" + std::string(8, '\0')},
        {"text column holds a blob", "\x05\x00\x16\x07\x09"s + "hello" + std::string(8, '\0')},
        {"reserved serial type", "\x05\x00\x17\x0A\x09"s + "hello" + std::string(8, '\0')},
        {"text is not UTF-8", "\x05\x00\x17\x07\x09"s + "he\xFFlo" + std::string(8, '\0')},
        {"text holds a NUL", "\x05\x00\x17\x07\x09"s + "he\0lo"s + std::string(8, '\0')},
        {"too few columns", "\x03\x00\x17"s + "hello"},
        {"too many columns", "\x06\x00\x17\x07\x09\x08"s + "hello" + std::string(8, '\0')},
        {"body runs past the area", "\x05\x00\x17\x07\x09"s + "hello"},
        {"header size past the area", "\x7F\x00\x17"s},
        {"header size ends inside a varint", "\x04\x00\x17\x07\x89"s},
        {"absurd text length", "\x0D\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x07\x09"s},
        {"empty", ""},
    };
    for (const Case& test : cases) {
        EXPECT_FALSE(decodeRecord(test.bytes, 0, noteShape())) << test.fault;
    }
}

TEST(RecordFormat, RebuildsAHeaderWhoseStartAFreeBlockOverwrote)
{
    // Four bytes of free-block header, then the rest of the serial types and the body.
    const std::string block = "\x00\x00\x00\x20\x17\x07\x09"s + "hello" + "\x41\xD4\xDC\x93\x80\x20\x00\x00"s;
    EXPECT_FALSE(decodeRecord(block, 2, noteShape()));
    const auto record = sqlitepages::decodeRecordWithLostHeader(block, 3, 4, noteShape());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->values[1].bytes, "hello");
    // A lost byte that is not the row id's cannot be rebuilt.
    EXPECT_FALSE(sqlitepages::decodeRecordWithLostHeader(block, 2, 4, noteShape()));
}

// The serial types are read once to check them and again to decode the body, so a type of two
// bytes must be stepped over alike each time, with the header whole and with its start lost.
TEST(RecordFormat, DecodesSerialTypesOfSeveralBytes)
{
    const std::string title(200, 't');              // serial type 413, the varint 0x83 0x1D
    const std::string header = "\x83\x1D\x07\x06"s; // title, real, 8-byte integer after the row id
    const std::string body =
        title + "\x41\xD4\xDC\x93\x80\x20\x00\x00"s + "\x00\x00\x00\x01\x00\x00\x00\x02"s;
    const auto expectValues = [&](const std::optional<sqlitepages::DecodedRecord>& record,
                                  std::size_t bodyAt) {
        ASSERT_TRUE(record);
        EXPECT_EQ(record->bodyAt, bodyAt);
        EXPECT_EQ(record->end, bodyAt + body.size());
        ASSERT_EQ(record->values.size(), 4u);
        EXPECT_EQ(record->values[1].bytes, title);
        EXPECT_DOUBLE_EQ(record->values[2].real, 1400000000.5);
        EXPECT_EQ(record->values[3].integer, 0x100000002);
    };
    const std::string whole = "\x06\x00"s + header + body;
    expectValues(decodeRecord(whole, 0, noteShape()), 6);
    // A free block's four bytes over the header size, the row id's NULL and more before it.
    const std::string freed = "\x00\x00\x01\x00"s + header + body;
    expectValues(sqlitepages::decodeRecordWithLostHeader(freed, 3, 4, noteShape()), 8);
}

TEST(RecordFormat, ReadsVarintsOfEveryLengthAndRefusesCutOnes)
{
    EXPECT_EQ(sqlitepages::readVarint("\x7F"s, 0)->first, 0x7Fu);
    EXPECT_EQ(sqlitepages::readVarint("\x81\x00"s, 0)->first, 0x80u);
    const auto longest = sqlitepages::readVarint(std::string(8, '\xFF') + "\xFF", 0);
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->second, 9u);
    EXPECT_EQ(longest->first, ~std::uint64_t {0});
    EXPECT_FALSE(sqlitepages::readVarint("\x81\x82"s, 0));
    EXPECT_FALSE(sqlitepages::readVarint(""s, 0));
}

TEST(DatabaseHeader, RefusesPageSizesThatAreNoPowerOfTwo)
{
    std::string header = "SQLite format 3\0"s + std::string(84, '\0');
    header[21] = 64; // the payload fractions, unused here
    const auto withSize = [&header](unsigned size, unsigned char reserved) {
        header[16] = static_cast<char>(size >> 8);
        header[17] = static_cast<char>(size & 0xFF);
        header[20] = static_cast<char>(reserved);
        return sqlitepages::parseDatabaseHeader(header, 1 << 20);
    };
    EXPECT_EQ(withSize(4096, 0)->pageSize, 4096u);
    EXPECT_EQ(withSize(1, 0)->pageSize, 65536u);
    EXPECT_EQ(withSize(4096, 0)->pageCount, 256u);
    EXPECT_EQ(withSize(1024, 32)->usableSize, 992u);
    EXPECT_FALSE(withSize(1000, 0));
    EXPECT_FALSE(withSize(256, 0));
    EXPECT_FALSE(withSize(0, 0));
    EXPECT_FALSE(withSize(512, 40)) << "usable size below 480";
    EXPECT_FALSE(sqlitepages::parseDatabaseHeader("SQLite format 3", 1 << 20));
}

} // namespace
} // namespace lumidex::tests
