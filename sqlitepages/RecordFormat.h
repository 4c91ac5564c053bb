// The record format of SQLite's table b-tree cells: varints, serial types and the record header
// that lists one serial type per column. Records found in freed space are only believed when
// every serial type fits the column it would fill, so the reader is told each table's shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex::sqlitepages {

// What a column may hold on disk, from its declared type's affinity.
enum class ColumnKind : std::uint8_t
{
    Integer, // INTEGER affinity: integers (and NULL)
    Real,    // REAL and NUMERIC affinity: integers or reals (and NULL)
    Text,    // TEXT affinity: text (and NULL)
    Any,     // BLOB affinity or no declared type: anything
    RowId    // the INTEGER PRIMARY KEY column, which the record holds as NULL
};

// One table as the carver matches records against it.
struct TableShape
{
    std::string name;
    std::vector<ColumnKind> columns;
    // Records written before columns were added hold fewer; fewer than this are not believed.
    std::size_t fewestColumns = 0;
};

struct Value
{
    enum class Type : std::uint8_t
    {
        Null,
        Integer,
        Real,
        Text,
        Blob
    };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0.0;
    // Text (valid UTF-8) or blob. It views the bytes it was decoded from; a carved row's values
    // view memory that the row keeps (CarvedRow::storage).
    std::string_view bytes;
};

struct DecodedRecord
{
    std::vector<Value> values;
    std::size_t bodyAt = 0; // the offset of the record's body, after its header
    std::size_t end = 0;    // the offset just past the record's body
};

// readVarint for a varint of more than one byte.
std::optional<std::pair<std::uint64_t, std::size_t>> readLongVarint(std::string_view bytes,
                                                                    std::size_t offset);

// Reads the varint at `offset` of `bytes`. Returns its value and length, or nothing when it
// runs past the end. Inline for the one-byte varints that most serial types and sizes are.
inline std::optional<std::pair<std::uint64_t, std::size_t>> readVarint(std::string_view bytes,
                                                                       std::size_t offset)
{
    if (offset < bytes.size() && static_cast<unsigned char>(bytes[offset]) < 0x80) {
        return std::pair {std::uint64_t {static_cast<unsigned char>(bytes[offset])}, std::size_t {1}};
    }
    return readLongVarint(bytes, offset);
}

// The body length of a serial type; nothing for the reserved types 10 and 11.
std::optional<std::uint64_t> serialTypeLength(std::uint64_t serialType);

// True when `text` is well-formed UTF-8 without NUL characters.
bool isWellFormedText(std::string_view text);

// Decodes the record whose header begins at `offset` of `area` and whose body ends no later
// than the end of `area`, when it fits `table`: a column count between the table's fewest and
// all of its columns, each serial type allowed for its column, the header size agreeing with its
// serial types, every text well-formed and at least one text or blob that is not empty (zeroed
// space and lists of page numbers decode as rows of NULLs and small integers, which no row the
// readers keep is). Returns nothing for anything else.
std::optional<DecodedRecord> decodeRecord(std::string_view area, std::size_t offset, const TableShape& table);

// The same for a record whose first bytes were overwritten (a freed cell turned into a free
// block): its serial types are taken to begin at `serialsAt`, one for every column of the table;
// the serial types of a row-id column before `intactFrom` are taken as NULL, any other column
// there makes it fail.
std::optional<DecodedRecord> decodeRecordWithLostHeader(std::string_view area, std::size_t serialsAt,
                                                        std::size_t intactFrom, const TableShape& table);

// Decodes a whole payload (header and body) that an intact cell holds; nothing when it does not
// fit `table` or its body is not exactly the rest of the payload.
std::optional<DecodedRecord> decodePayload(std::string_view payload, const TableShape& table);

// A hash of the body bytes of a record, which a live cell and a carved copy of it share even when
// the copy lost its header's first bytes.
std::uint64_t bodyHash(std::string_view body);

// A cheap key of the same bytes: their length and the words at both ends. Equal bodies have
// equal keys; a key that matches says only that the hashes are worth comparing.
std::uint32_t bodyKey(std::string_view body);

} // namespace lumidex::sqlitepages
