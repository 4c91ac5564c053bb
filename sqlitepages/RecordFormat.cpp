// Record decoding is the carver's only defence against false records, so it accepts a record
// only when every byte of it agrees with the table: no guessing, no partial records.
#include "sqlitepages/RecordFormat.h"

#include <bit>
#include <cstring>

namespace lumidex::sqlitepages {

namespace {

// A header longer than this is no header of a table the carver reads (nine bytes a column).
constexpr std::uint64_t longestHeader = 9 * 2048;

bool fitsColumn(std::uint64_t serialType, ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::RowId:
        return serialType == 0;
    case ColumnKind::Integer:
        return serialType <= 6 || serialType == 8 || serialType == 9;
    case ColumnKind::Real:
        return serialType <= 9;
    case ColumnKind::Text:
        return serialType == 0 || (serialType >= 13 && serialType % 2 == 1);
    case ColumnKind::Any:
        return serialType <= 9 || serialType >= 12;
    }
    return false;
}

std::int64_t bigEndianInteger(std::string_view bytes)
{
    // Sign-extended from the first byte.
    std::uint64_t value = static_cast<signed char>(bytes[0]) < 0 ? ~std::uint64_t {0} : 0;
    for (const char byte : bytes) {
        value = (value << 8) | static_cast<unsigned char>(byte);
    }
    return static_cast<std::int64_t>(value);
}

// The serial type at `at` of a record header, which ends where `header` ends, and the bytes it
// takes. Bytes before `lostUntil` were overwritten by a free block's header: each stands for the
// NULL of a row-id column. Nothing when the varint runs past the header.
std::optional<std::pair<std::uint64_t, std::size_t>> serialTypeAt(std::string_view header, std::size_t at,
                                                                  std::size_t lostUntil)
{
    if (at < lostUntil) {
        return std::pair {std::uint64_t {0}, std::size_t {1}};
    }
    return readVarint(header, at);
}

// Decodes the body at `bodyAt` of the record whose `columns` serial types begin at `typesAt`
// (checked already against the table, and read again here rather than kept, so that a candidate
// costs no allocation until it is believed); nothing when the body runs past `area` or a text is
// not well-formed. Everything is checked before a value is made.
std::optional<DecodedRecord> decodeBody(std::string_view area, std::size_t typesAt, std::size_t lostUntil,
                                        std::size_t bodyAt, std::size_t columns)
{
    const std::string_view header = area.substr(0, bodyAt);
    std::size_t typeAt = typesAt;
    std::size_t at = bodyAt;
    bool anyBytes = false;
    for (std::size_t column = 0; column < columns; ++column) {
        const auto [serialType, typeBytes] = *serialTypeAt(header, typeAt, lostUntil);
        typeAt += typeBytes;
        const std::uint64_t length = *serialTypeLength(serialType);
        if (at > area.size() || length > area.size() - at) {
            return std::nullopt;
        }
        if (serialType >= 13 && serialType % 2 == 1 &&
            !isWellFormedText(area.substr(at, static_cast<std::size_t>(length)))) {
            return std::nullopt;
        }
        anyBytes = anyBytes || serialType >= 14;
        at += static_cast<std::size_t>(length);
    }
    if (!anyBytes) {
        return std::nullopt;
    }
    DecodedRecord record;
    record.values.resize(columns);
    record.bodyAt = bodyAt;
    record.end = at;
    typeAt = typesAt;
    at = bodyAt;
    for (Value& value : record.values) {
        const auto [serialType, typeBytes] = *serialTypeAt(header, typeAt, lostUntil);
        typeAt += typeBytes;
        const auto length = static_cast<std::size_t>(*serialTypeLength(serialType));
        const std::string_view bytes = area.substr(at, length);
        if (serialType == 0) {
            value.type = Value::Type::Null;
        } else if (serialType <= 6) {
            value.type = Value::Type::Integer;
            value.integer = bigEndianInteger(bytes);
        } else if (serialType == 7) {
            value.type = Value::Type::Real;
            value.real = std::bit_cast<double>(static_cast<std::uint64_t>(bigEndianInteger(bytes)));
        } else if (serialType == 8 || serialType == 9) {
            value.type = Value::Type::Integer;
            value.integer = serialType == 9 ? 1 : 0;
        } else {
            value.type = serialType % 2 == 1 ? Value::Type::Text : Value::Type::Blob;
            value.bytes = bytes;
        }
        at += length;
    }
    return record;
}

// Whether `serialType` may stand for column `column` of `table`.
bool fitsTable(std::uint64_t serialType, const TableShape& table, std::size_t column)
{
    return serialTypeLength(serialType) && fitsColumn(serialType, table.columns[column]);
}

// Counts the serial types from `at` up to `headerEnd`, each checked against its column. Returns
// nothing when one does not fit, the header ends inside a varint or holds too many or too few.
std::optional<std::size_t> countSerialTypes(std::string_view area, std::size_t at, std::size_t headerEnd,
                                            const TableShape& table)
{
    const std::string_view header = area.substr(0, headerEnd);
    std::size_t columns = 0;
    while (at < headerEnd) {
        if (columns == table.columns.size()) {
            return std::nullopt;
        }
        const auto varint = readVarint(header, at);
        if (!varint || !fitsTable(varint->first, table, columns)) {
            return std::nullopt;
        }
        ++columns;
        at += varint->second;
    }
    if (columns < table.fewestColumns || columns == 0) {
        return std::nullopt;
    }
    return columns;
}

} // namespace

std::optional<std::pair<std::uint64_t, std::size_t>> readLongVarint(std::string_view bytes,
                                                                    std::size_t offset)
{
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < 9; ++index) {
        if (offset + index >= bytes.size()) {
            return std::nullopt;
        }
        const auto byte = static_cast<unsigned char>(bytes[offset + index]);
        if (index == 8) {
            return std::pair {(value << 8) | byte, std::size_t {9}};
        }
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            return std::pair {value, index + 1};
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> serialTypeLength(std::uint64_t serialType)
{
    static constexpr std::uint64_t fixedLengths[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (serialType <= 9) {
        return fixedLengths[serialType];
    }
    if (serialType == 10 || serialType == 11) {
        return std::nullopt;
    }
    return (serialType - 12) / 2;
}

bool isWellFormedText(std::string_view text)
{
    std::size_t index = 0;
    while (index < text.size()) {
        // Runs of ASCII without NUL, eight bytes at a time.
        if (index + 8 <= text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + index, 8);
            const bool ascii = (word & 0x8080808080808080ull) == 0;
            const bool hasZero = ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
            if (ascii && !hasZero) {
                index += 8;
                continue;
            }
        }
        const auto lead = static_cast<unsigned char>(text[index]);
        if (lead == 0) {
            return false;
        }
        if (lead < 0x80) {
            ++index;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (index + length > text.size()) {
            return false;
        }
        for (std::size_t follow = 1; follow < length; ++follow) {
            const auto byte = static_cast<unsigned char>(text[index + follow]);
            if ((byte & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        index += length;
    }
    return true;
}

std::optional<DecodedRecord> decodeRecord(std::string_view area, std::size_t offset, const TableShape& table)
{
    const auto headerSize = readVarint(area, offset);
    if (!headerSize || headerSize->first <= headerSize->second || headerSize->first > longestHeader ||
        headerSize->first > area.size() - offset) {
        return std::nullopt;
    }
    const std::size_t typesAt = offset + headerSize->second;
    const std::size_t headerEnd = offset + static_cast<std::size_t>(headerSize->first);
    const std::optional<std::size_t> columns = countSerialTypes(area, typesAt, headerEnd, table);
    if (!columns) {
        return std::nullopt;
    }
    return decodeBody(area, typesAt, 0, headerEnd, *columns);
}

std::optional<DecodedRecord> decodeRecordWithLostHeader(std::string_view area, std::size_t serialsAt,
                                                        std::size_t intactFrom, const TableShape& table)
{
    std::size_t at = serialsAt;
    for (std::size_t column = 0; column < table.columns.size(); ++column) {
        if (at < intactFrom) {
            if (table.columns[column] != ColumnKind::RowId) {
                return std::nullopt;
            }
            ++at;
            continue;
        }
        const auto varint = readVarint(area, at);
        if (!varint || !fitsTable(varint->first, table, column)) {
            return std::nullopt;
        }
        at += varint->second;
    }
    if (table.columns.empty() || at <= intactFrom) {
        return std::nullopt;
    }
    return decodeBody(area, serialsAt, intactFrom, at, table.columns.size());
}

std::optional<DecodedRecord> decodePayload(std::string_view payload, const TableShape& table)
{
    auto record = decodeRecord(payload, 0, table);
    if (!record || record->end != payload.size()) {
        return std::nullopt;
    }
    return record;
}

std::uint64_t bodyHash(std::string_view body)
{
    // Every live cell's body is hashed, so this must keep up with reading the file: thirty-two
    // bytes a step in four lanes that each add the product of a word's two halves (mixed with
    // a key that changes with the position, so that moved blocks change the hash) and the word
    // itself; the lanes are mixed at the end.
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t keys[4] = {0x7C15A3F1E0D2B596ull, 0x2D358DCCAA6C78A5ull, 0x8BB84B93962EACC9ull,
                                       0x4B33A62ED433D4A3ull};
    const auto wordAt = [&body](std::size_t at) {
        std::uint64_t word = 0;
        std::memcpy(&word, body.data() + at, 8);
        return word;
    };
    // The lanes are separate variables and the halves 32-bit numbers, so that the compiler keeps
    // the lanes in registers and multiplies with one instruction each.
    const auto addWord = [](std::uint64_t lane, std::uint64_t word, std::uint64_t key) {
        const std::uint64_t keyed = word ^ key;
        return lane + word +
            std::uint64_t {static_cast<std::uint32_t>(keyed)} * static_cast<std::uint32_t>(keyed >> 32);
    };
    std::uint64_t lane0 = 0;
    std::uint64_t lane1 = 0;
    std::uint64_t lane2 = 0;
    std::uint64_t lane3 = 0;
    std::size_t at = 0;
    for (; at + 32 <= body.size(); at += 32) {
        lane0 = addWord(lane0, wordAt(at), keys[0] + at);
        lane1 = addWord(lane1, wordAt(at + 8), keys[1] + at);
        lane2 = addWord(lane2, wordAt(at + 16), keys[2] + at);
        lane3 = addWord(lane3, wordAt(at + 24), keys[3] + at);
    }
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * multiplier;
        return hash ^ (hash >> 29);
    };
    std::uint64_t hash = body.size() * multiplier;
    for (const std::uint64_t lane : {lane0, lane1, lane2, lane3}) {
        hash = mix(hash, lane);
    }
    for (; at + 8 <= body.size(); at += 8) {
        hash = mix(hash, wordAt(at));
    }
    std::uint64_t tail = 0;
    if (at < body.size()) {
        std::memcpy(&tail, body.data() + at, body.size() - at);
    }
    hash = (hash ^ tail) * multiplier;
    return hash ^ (hash >> 32);
}

std::uint32_t bodyKey(std::string_view body)
{
    // The ends of a message or note row hold what tells it from its neighbours: the start of its
    // text and its dates and numbers.
    constexpr std::size_t endBytes = 32;
    if (body.size() <= 2 * endBytes) {
        return static_cast<std::uint32_t>(bodyHash(body) >> 32);
    }
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = body.size() * multiplier;
    for (const std::size_t from : {std::size_t {0}, body.size() - endBytes}) {
        for (std::size_t at = from; at < from + endBytes; at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, body.data() + at, 8);
            hash = (hash ^ word) * multiplier;
            hash ^= hash >> 29;
        }
    }
    return static_cast<std::uint32_t>(hash >> 32);
}

} // namespace lumidex::sqlitepages
