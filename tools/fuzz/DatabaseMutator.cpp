// Two families of mutation. Page mutations work on the file's bytes with the b-tree page layout
// of the SQLite file format (page size at offset 16, b-tree page header, cell pointer array,
// varint payload length, rowid and record header). SQL mutations load the bytes into an
// in-memory connection (sqlite3_deserialize), change rows or schema with ordinary statements and
// write the result back (sqlite3_serialize), so the file stays a database that opens.
#include "tools/fuzz/DatabaseMutator.h"

#include "tools/fuzz/RandomChoice.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace lumidex::fuzz {

namespace {

std::uint8_t byteAt(const std::string& bytes, std::size_t offset)
{
    return static_cast<std::uint8_t>(bytes[offset]);
}

std::size_t read16(const std::string& bytes, std::size_t offset)
{
    return static_cast<std::size_t>(byteAt(bytes, offset)) << 8 | byteAt(bytes, offset + 1);
}

void write16(std::string& bytes, std::size_t offset, std::size_t value)
{
    bytes[offset] = static_cast<char>(value >> 8 & 0xFF);
    bytes[offset + 1] = static_cast<char>(value & 0xFF);
}

// ---- page mutations -------------------------------------------------------------------------

constexpr std::size_t databaseHeaderSize = 100;

// The page size of the file's header; 0 when the bytes are no SQLite 3 file.
std::size_t pageSizeOf(const std::string& database)
{
    static constexpr std::string_view magic {"SQLite format 3\0", 16};
    if (database.size() < databaseHeaderSize || std::string_view(database).substr(0, 16) != magic) {
        return 0;
    }
    const std::size_t value = read16(database, 16);
    if (value == 1) {
        return 65536;
    }
    if (value < 512 || (value & (value - 1)) != 0) {
        return 0;
    }
    return value;
}

struct BtreePage
{
    std::size_t start = 0;  // offset of the page in the file
    std::size_t header = 0; // offset of its b-tree header (after the database header on page 1)
    std::size_t end = 0;    // offset just past the page
    std::uint8_t type = 0;  // 0x02 interior index, 0x05 interior table, 0x0A leaf index, 0x0D leaf table

    bool interior() const { return type == 0x02 || type == 0x05; }
    std::size_t headerSize() const { return interior() ? 12 : 8; }
};

bool isBtreeType(std::uint8_t type)
{
    return type == 0x02 || type == 0x05 || type == 0x0A || type == 0x0D;
}

// Every whole page of the file whose type byte names a b-tree page of one of `types`.
std::vector<BtreePage> btreePages(const std::string& database, std::size_t pageSize,
                                  std::initializer_list<std::uint8_t> types)
{
    std::vector<BtreePage> pages;
    for (std::size_t start = 0; pageSize > 0 && start + pageSize <= database.size(); start += pageSize) {
        BtreePage page;
        page.start = start;
        page.header = start == 0 ? databaseHeaderSize : start;
        page.end = start + pageSize;
        page.type = byteAt(database, page.header);
        if (!isBtreeType(page.type) || page.header + page.headerSize() > page.end) {
            continue;
        }
        for (const std::uint8_t type : types) {
            if (type == page.type) {
                pages.push_back(page);
                break;
            }
        }
    }
    return pages;
}

std::size_t cellCount(const std::string& database, const BtreePage& page)
{
    const std::size_t count = read16(database, page.header + 3);
    const std::size_t room = (page.end - page.header - page.headerSize()) / 2;
    return count < room ? count : room;
}

std::size_t cellPointerOffset(const BtreePage& page, std::size_t cell)
{
    return page.header + page.headerSize() + 2 * cell;
}

// Length of the varint at `offset` that ends before `end`; 0 when `end` cuts it.
std::size_t varintLength(const std::string& bytes, std::size_t offset, std::size_t end)
{
    for (std::size_t index = 0; index < 9; ++index) {
        if (offset + index >= end) {
            return 0;
        }
        if (index == 8 || (byteAt(bytes, offset + index) & 0x80) == 0) {
            return index + 1;
        }
    }
    return 0;
}

std::uint64_t varintValue(const std::string& bytes, std::size_t offset, std::size_t length)
{
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < length; ++index) {
        const std::uint8_t byte = byteAt(bytes, offset + index);
        value = index == 8 ? value << 8 | byte : value << 7 | (byte & 0x7F);
    }
    return value;
}

bool flipPageBytes(std::string& database, Random& random, std::size_t)
{
    const std::size_t pageSize = pageSizeOf(database);
    if (pageSize == 0) {
        return false;
    }
    const std::size_t pages = database.size() / pageSize;
    if (pages == 0) {
        return false;
    }
    const std::size_t start = below(random, pages) * pageSize;
    const std::size_t flips = 1 + below(random, 4);
    static constexpr std::array<std::uint8_t, 6> interesting = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0x0D};
    for (std::size_t flip = 0; flip < flips; ++flip) {
        // Half the flips hit the b-tree header and cell pointers, where one byte moves a lot.
        const std::size_t span = chance(random, 50) ? 64 : pageSize;
        const std::size_t offset = start + (start == 0 ? databaseHeaderSize : 0) + below(random, span);
        if (offset >= start + pageSize) {
            continue;
        }
        if (chance(random, 50)) {
            database[offset] = static_cast<char>(pick(random, interesting));
        } else {
            database[offset] = static_cast<char>(byteAt(database, offset) ^ (1 + below(random, 255)));
        }
    }
    return true;
}

bool changeDatabaseHeader(std::string& database, Random& random, std::size_t)
{
    if (pageSizeOf(database) == 0) {
        return false;
    }
    // Page size, format versions, reserved bytes, payload fractions, change counter, size in
    // pages, freelist, schema cookie and format, text encoding, auto-vacuum fields.
    static constexpr std::array<std::size_t, 16> offsets = {16, 17, 18, 19, 20, 21, 28, 31,
                                                            32, 36, 40, 44, 47, 52, 59, 64};
    static constexpr std::array<std::uint8_t, 8> values = {0x00, 0x01, 0x02, 0x03, 0x04, 0x40, 0x80, 0xFF};
    const std::size_t offset = pick(random, offsets);
    database[offset] = static_cast<char>(pick(random, values));
    return true;
}

bool truncateDatabase(std::string& database, Random& random, std::size_t)
{
    const std::size_t pageSize = pageSizeOf(database);
    if (database.size() < 2) {
        return false;
    }
    const std::size_t pages = pageSize > 0 ? database.size() / pageSize : 0;
    if (pages > 1 && chance(random, 60)) {
        database.resize((1 + below(random, pages - 1)) * pageSize);
    } else {
        database.resize(1 + below(random, database.size() - 1));
    }
    return true;
}

// Makes one varint of a table record (payload length, rowid, record header size or a column's
// serial type) huge or invalid, in place.
bool breakRecordField(std::string& database, Random& random, std::size_t)
{
    const std::vector<BtreePage> pages = btreePages(database, pageSizeOf(database), {0x0D});
    if (pages.empty()) {
        return false;
    }
    const BtreePage& page = pages[below(random, pages.size())];
    const std::size_t cells = cellCount(database, page);
    if (cells == 0) {
        return false;
    }
    const std::size_t cell = page.start + read16(database, cellPointerOffset(page, below(random, cells)));
    if (cell < page.header + page.headerSize() || cell >= page.end) {
        return false;
    }
    // Offsets and lengths of the varints of the cell, in order.
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    std::size_t position = cell;
    for (int leading = 0; leading < 3; ++leading) { // payload length, rowid, record header size
        const std::size_t length = varintLength(database, position, page.end);
        if (length == 0) {
            break;
        }
        fields.emplace_back(position, length);
        position += length;
    }
    if (fields.size() == 3) {
        const std::size_t headerEnd = fields[2].first +
            static_cast<std::size_t>(varintValue(database, fields[2].first, fields[2].second));
        while (position < headerEnd && position < page.end) {
            const std::size_t length = varintLength(database, position, page.end);
            if (length == 0) {
                break;
            }
            fields.emplace_back(position, length);
            position += length;
        }
    }
    if (fields.empty()) {
        return false;
    }
    const std::size_t chosen = below(random, fields.size());
    const auto [offset, length] = fields[chosen];
    const bool serialType = chosen >= 3;
    const unsigned way = static_cast<unsigned>(below(random, 3));
    if (way == 0) {
        // The largest value of the same length.
        for (std::size_t index = 0; index + 1 < length; ++index) {
            database[offset + index] = static_cast<char>(0xFF);
        }
        database[offset + length - 1] = static_cast<char>(length == 9 ? 0xFF : 0x7F);
    } else if (way == 1 && length == 1) {
        // Serial types of every storage class, the two reserved ones (10, 11) and long texts
        // and blobs; for the other fields, zero and the largest one-byte value.
        static constexpr std::array<std::uint8_t, 14> types = {0,  1,  4,  6,  7,    8,    9,
                                                               10, 11, 12, 13, 0x7E, 0x7F, 0x3F};
        static constexpr std::array<std::uint8_t, 3> others = {0x00, 0x7F, 0x01};
        database[offset] = static_cast<char>(serialType ? pick(random, types) : pick(random, others));
    } else {
        // A continuation bit where the varint ended: it swallows the bytes after it.
        database[offset + length - 1] = static_cast<char>(byteAt(database, offset + length - 1) | 0x80);
    }
    return true;
}

// Points one cell pointer of a b-tree page at another cell of the page (a duplicated record
// or, in an interior page, a subtree read twice), or an interior page's right-most child at the
// child of one of its cells.
bool duplicateCell(std::string& database, Random& random, std::size_t)
{
    const std::vector<BtreePage> pages = btreePages(database, pageSizeOf(database), {0x02, 0x05, 0x0A, 0x0D});
    if (pages.empty()) {
        return false;
    }
    const BtreePage& page = pages[below(random, pages.size())];
    const std::size_t cells = cellCount(database, page);
    if (page.interior() && cells >= 1 && chance(random, 30)) {
        const std::size_t cell = page.start + read16(database, cellPointerOffset(page, below(random, cells)));
        if (cell + 4 > page.end || cell < page.header) {
            return false;
        }
        database.replace(page.header + 8, 4, database, cell, 4);
        return true;
    }
    if (cells < 2) {
        return false;
    }
    const std::size_t from = below(random, cells);
    std::size_t to = below(random, cells - 1);
    if (to >= from) {
        ++to;
    }
    write16(database, cellPointerOffset(page, to), read16(database, cellPointerOffset(page, from)));
    return true;
}

// ---- SQL mutations --------------------------------------------------------------------------

std::string quoted(std::string_view name)
{
    std::string text = "\"";
    for (const char character : name) {
        text += character;
        if (character == '"') {
            text += '"';
        }
    }
    return text + "\"";
}

struct Column
{
    std::string name;
    bool primaryKey = false;
};

// A database file's bytes as an in-memory connection.
class MemoryDatabase
{
public:
    MemoryDatabase() = default;
    ~MemoryDatabase() { sqlite3_close(m_handle); }
    MemoryDatabase(const MemoryDatabase&) = delete;
    MemoryDatabase& operator=(const MemoryDatabase&) = delete;

    // Loads the bytes. Returns false when SQLite cannot read them as a database.
    bool load(const std::string& bytes)
    {
        if (sqlite3_open_v2(":memory:", &m_handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            return false;
        }
        auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
        if (!buffer) {
            return false;
        }
        std::memcpy(buffer, bytes.data(), bytes.size());
        // A memory copy cannot use a write-ahead log: the format bytes say rollback journal.
        if (bytes.size() > 19) {
            buffer[18] = buffer[18] == 2 ? 1 : buffer[18];
            buffer[19] = buffer[19] == 2 ? 1 : buffer[19];
        }
        const auto size = static_cast<sqlite3_int64>(bytes.size());
        if (sqlite3_deserialize(m_handle, "main", buffer, size, size,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
            SQLITE_OK) {
            return false;
        }
        // A damaged file could keep a statement busy for long; a mutation is not worth it.
        sqlite3_progress_handler(
            m_handle, 10000, [](void* steps) { return ++*static_cast<int*>(steps) > 2000 ? 1 : 0; },
            &m_steps);
        return true;
    }

    bool execute(const std::string& sql)
    {
        return sqlite3_exec(m_handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // Runs the statements inside a savepoint, which is rolled back when one fails.
    bool executeAll(const std::vector<std::string>& statements)
    {
        if (!execute("SAVEPOINT mutation;")) {
            return false;
        }
        for (const std::string& statement : statements) {
            if (!execute(statement)) {
                execute("ROLLBACK TO mutation; RELEASE mutation;");
                return false;
            }
        }
        return execute("RELEASE mutation;");
    }

    // The rows of a query, each column as text (NULL as empty text); nullopt when it fails.
    std::optional<std::vector<std::vector<std::string>>> query(const std::string& sql)
    {
        std::vector<std::vector<std::string>> rows;
        const auto collect = [](void* context, int count, char** values, char**) {
            auto& target = *static_cast<std::vector<std::vector<std::string>>*>(context);
            std::vector<std::string>& row = target.emplace_back();
            for (int index = 0; index < count; ++index) {
                row.emplace_back(values[index] ? values[index] : "");
            }
            return 0;
        };
        if (sqlite3_exec(m_handle, sql.c_str(), collect, &rows, nullptr) != SQLITE_OK) {
            return std::nullopt;
        }
        return rows;
    }

    int changes() const { return sqlite3_changes(m_handle); }

    std::optional<std::string> serialize()
    {
        sqlite3_int64 size = 0;
        unsigned char* data = sqlite3_serialize(m_handle, "main", &size, 0);
        if (!data) {
            return std::nullopt;
        }
        std::string bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
        sqlite3_free(data);
        return bytes;
    }

private:
    sqlite3* m_handle = nullptr;
    int m_steps = 0;
};

// The ordinary tables of the schema (no virtual tables, none of SQLite's own).
std::vector<std::string> tablesOf(MemoryDatabase& database)
{
    std::vector<std::string> tables;
    const auto rows = database.query("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite!_%' ESCAPE '!' AND sql NOT LIKE 'CREATE VIRTUAL%';");
    if (rows) {
        for (const auto& row : *rows) {
            tables.push_back(row.at(0));
        }
    }
    return tables;
}

std::vector<Column> columnsOf(MemoryDatabase& database, const std::string& table)
{
    std::vector<Column> columns;
    if (const auto rows = database.query("PRAGMA table_info(" + quoted(table) + ");")) {
        for (const auto& row : *rows) {
            if (row.size() >= 6) {
                columns.push_back({row[1], row[5] != "0"});
            }
        }
    }
    return columns;
}

std::size_t rowCount(MemoryDatabase& database, const std::string& table)
{
    const auto rows = database.query("SELECT count(*) FROM " + quoted(table) + ";");
    if (!rows || rows->empty() || rows->front().empty()) {
        return 0;
    }
    return static_cast<std::size_t>(std::strtoull(rows->front().front().c_str(), nullptr, 10));
}

// Values that no well-behaved writer stores where the readers look: text in integer columns,
// numbers at and beyond the 32- and 64-bit ends, infinities, dates before 1 and after 9999 (as
// seconds and nanoseconds since 2001), empty and odd blobs, invalid UTF-8 (a cut sequence, a
// surrogate, a code point above U+10FFFF, an overlong form), a NUL inside text, markup, format
// directives, long text, control characters, and texts that name things: separators, "Me",
// dots and slashes, a name longer than a file name may be.
constexpr std::array<std::string_view, 56> hostileValues = {
    "'abc'",
    "''",
    "' 42'",
    "'42abc'",
    "'-'",
    "'0x1F'",
    "'1e999'",
    "'18446744073709551616'",
    "9223372036854775807",
    "-9223372036854775808",
    "-9223372036854775807",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967296",
    "1e308",
    "-1e308",
    "9e999",
    "-9e999",
    "0.000001",
    "-0.5",
    "-1",
    "0",
    "-978307200",
    "-978307201",
    "-63113904000",
    "-100000000000",
    "-62167219201",
    "253402300800",
    "9223372036",
    "978307200000000000",
    "-978307200000000000",
    "1e19",
    "x''",
    "x'00'",
    "x'fffe4100'",
    "CAST(x'c328' AS TEXT)",
    "CAST(x'eda080' AS TEXT)",
    "CAST(x'f4908080' AS TEXT)",
    "CAST(x'c0af' AS TEXT)",
    "CAST(x'6100620063' AS TEXT)",
    "'<b>&amp;</b>&lt;div&gt;<div></div><br>&nbsp;'",
    "'%s%n%x%d'",
    "NULL",
    "printf('%.*c', 5000, 'x')",
    "printf('%.*c', 70000, '7')",
    "'+447700900222'",
    "'a@s.whatsapp.net,b@s.whatsapp.net'",
    "',,'",
    "'Me'",
    "'..'",
    "'../x'",
    "char(9, 10, 13, 27, 127, 8238)",
    "printf('%.*c', 300, 'n')",
    "'C:\\x'",
};

// Expressions over a column's own value; "@" stands for the column.
constexpr std::array<std::string_view, 10> columnExpressions = {
    "@ + 1",           "-@",           "@ * 1000000000",  "@ / 1000000000",
    "@ || 'x'",        "@ || @ || @",  "CAST(@ AS TEXT)", "CAST(@ AS REAL)",
    "CAST(@ AS BLOB)", "substr(@, 2)",
};

std::string hostileValue(Random& random, const std::string& column)
{
    if (!column.empty() && chance(random, 25)) {
        std::string expression(pick(random, columnExpressions));
        for (std::size_t at = expression.find('@'); at != std::string::npos; at = expression.find('@', at)) {
            expression.replace(at, 1, quoted(column));
            at += quoted(column).size();
        }
        return expression;
    }
    return std::string(pick(random, hostileValues));
}

// Which rows a change touches: all, one, or every third.
std::string rowFilter(Random& random, const std::string& table, std::size_t rows)
{
    switch (below(random, 3)) {
    case 0:
        return "";
    case 1:
        return " WHERE rowid = (SELECT rowid FROM " + quoted(table) + " LIMIT 1 OFFSET " +
            std::to_string(below(random, rows)) + ")";
    default:
        return " WHERE rowid % 3 = " + std::to_string(below(random, 3));
    }
}

std::string fuzzName(Random& random, std::string_view base)
{
    return std::string(base) + "_fuzz" + std::to_string(below(random, 100000));
}

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

// One SQL mutation of one table. Returns false when the change could not be made.
using TableMutation = bool (*)(MemoryDatabase&, Random&, const std::string& table,
                               const std::vector<Column>& columns);

bool setHostileValues(MemoryDatabase& database, Random& random, const std::string& table,
                      const std::vector<Column>& columns)
{
    const std::size_t rows = rowCount(database, table);
    if (rows == 0) {
        return false;
    }
    const std::string& column = columns[below(random, columns.size())].name;
    const std::string filter = rowFilter(random, table, rows);
    // UPDATE OR IGNORE: a value that breaks a constraint leaves its row as it was.
    const std::string value = hostileValue(random, column);
    return database.execute("UPDATE OR IGNORE " + quoted(table) + " SET " + quoted(column) + " = " + value +
                            filter + ";") &&
        database.changes() > 0;
}

bool insertHostileRow(MemoryDatabase& database, Random& random, const std::string& table,
                      const std::vector<Column>& columns)
{
    const std::size_t rows = rowCount(database, table);
    std::vector<std::string> names;
    std::vector<std::string> values;
    for (const Column& column : columns) {
        if (column.primaryKey && chance(random, 80)) {
            continue;
        }
        names.push_back(quoted(column.name));
        // Mostly a value of an existing row, so the new row still joins with the others.
        if (rows > 0 && chance(random, 70)) {
            values.push_back("(SELECT " + quoted(column.name) + " FROM " + quoted(table) +
                             " LIMIT 1 OFFSET " + std::to_string(below(random, rows)) + ")");
        } else {
            values.push_back(hostileValue(random, ""));
        }
    }
    if (names.empty()) {
        return false;
    }
    return database.execute("INSERT OR IGNORE INTO " + quoted(table) + " (" + joined(names) + ") VALUES (" +
                            joined(values) + ");") &&
        database.changes() > 0;
}

bool duplicateRows(MemoryDatabase& database, Random& random, const std::string& table,
                   const std::vector<Column>& columns)
{
    const std::size_t rows = rowCount(database, table);
    std::vector<std::string> names;
    for (const Column& column : columns) {
        if (!column.primaryKey) {
            names.push_back(quoted(column.name));
        }
    }
    if (rows == 0 || names.empty()) {
        return false;
    }
    const std::string list = joined(names);
    return database.execute("INSERT OR IGNORE INTO " + quoted(table) + " (" + list + ") SELECT " + list +
                            " FROM " + quoted(table) + " LIMIT " + std::to_string(1 + below(random, rows)) +
                            ";") &&
        database.changes() > 0;
}

bool deleteRows(MemoryDatabase& database, Random& random, const std::string& table,
                const std::vector<Column>&)
{
    const std::size_t rows = rowCount(database, table);
    if (rows == 0) {
        return false;
    }
    return database.execute("DELETE FROM " + quoted(table) + rowFilter(random, table, rows) + ";") &&
        database.changes() > 0;
}

// The table renamed and a view of its name put in its place: the same columns, though some
// may show another column's values, a hostile value or an expression, and none has a rowid
// unless a column of that name is made for it.
bool viewInPlaceOfTable(MemoryDatabase& database, Random& random, const std::string& table,
                        const std::vector<Column>& columns)
{
    const std::string renamed = fuzzName(random, table);
    std::vector<std::string> projection;
    bool hasRowidColumn = false;
    for (const Column& column : columns) {
        hasRowidColumn = hasRowidColumn || sqlite3_stricmp(column.name.c_str(), "rowid") == 0;
    }
    if (!hasRowidColumn && chance(random, 50)) {
        projection.push_back("rowid AS rowid");
    }
    for (const Column& column : columns) {
        std::string value = quoted(column.name);
        const std::size_t way = below(random, 10);
        if (way == 0) {
            value = quoted(columns[below(random, columns.size())].name);
        } else if (way == 1) {
            value = hostileValue(random, column.name);
        }
        projection.push_back(value + " AS " + quoted(column.name));
    }
    return database.executeAll({"ALTER TABLE " + quoted(table) + " RENAME TO " + quoted(renamed) + ";",
                                "CREATE VIEW " + quoted(table) + " AS SELECT " + joined(projection) +
                                    " FROM " + quoted(renamed) + ";"});
}

bool dropColumn(MemoryDatabase& database, Random& random, const std::string& table,
                const std::vector<Column>& columns)
{
    return database.execute("ALTER TABLE " + quoted(table) + " DROP COLUMN " +
                            quoted(columns[below(random, columns.size())].name) + ";");
}

bool renameColumn(MemoryDatabase& database, Random& random, const std::string& table,
                  const std::vector<Column>& columns)
{
    const std::string& column = columns[below(random, columns.size())].name;
    return database.execute("ALTER TABLE " + quoted(table) + " RENAME COLUMN " + quoted(column) + " TO " +
                            quoted(fuzzName(random, column)) + ";");
}

bool addColumn(MemoryDatabase& database, Random& random, const std::string& table, const std::vector<Column>&)
{
    // A constant default only: ALTER TABLE refuses expressions there.
    static constexpr std::array<std::string_view, 6> defaults = {"'abc'", "-1",    "9223372036854775807",
                                                                 "x'00'", "1e308", "NULL"};
    return database.execute("ALTER TABLE " + quoted(table) + " ADD COLUMN " + quoted(fuzzName(random, "c")) +
                            " DEFAULT " + std::string(pick(random, defaults)) + ";");
}

bool dropTable(MemoryDatabase& database, Random&, const std::string& table, const std::vector<Column>&)
{
    return database.execute("DROP TABLE " + quoted(table) + ";");
}

// The table made again from its rows: no primary key, no constraints, no declared types but
// the affinities of its values, and rowids numbered afresh.
bool rebuildTable(MemoryDatabase& database, Random& random, const std::string& table,
                  const std::vector<Column>&)
{
    const std::string copy = fuzzName(random, table);
    return database.executeAll({"CREATE TABLE " + quoted(copy) + " AS SELECT * FROM " + quoted(table) + ";",
                                "DROP TABLE " + quoted(table) + ";",
                                "ALTER TABLE " + quoted(copy) + " RENAME TO " + quoted(table) + ";"});
}

// The table's schema row made to name the pages of another table or index, so that reading it
// finds records of another shape, or index records where table records should be.
bool borrowRootPage(MemoryDatabase& database, Random& random, const std::string& table,
                    const std::vector<Column>&)
{
    std::string escaped;
    for (const char character : table) {
        escaped += character;
        if (character == '\'') {
            escaped += '\'';
        }
    }
    const auto roots = database.query("SELECT rootpage FROM sqlite_schema WHERE rootpage > 0 AND name <> '" +
                                      escaped + "';");
    if (!roots || roots->empty()) {
        return false;
    }
    const std::string& root = (*roots)[below(random, roots->size())].at(0);
    return database.execute("PRAGMA writable_schema = ON;") &&
        database.execute("UPDATE sqlite_schema SET rootpage = " + root + " WHERE name = '" + escaped +
                         "';") &&
        database.changes() > 0 && database.execute("PRAGMA writable_schema = OFF;");
}

// Known faults, mended elsewhere, that stop every run they are in: a view in place of the table
// whose rows never end (a recursive query joined to the table's rows), or one whose rows hold a
// value of hundreds of megabytes, made only when it is read.
bool endlessView(MemoryDatabase& database, Random& random, const std::string& table,
                 const std::vector<Column>&)
{
    const std::string renamed = fuzzName(random, table);
    return database.executeAll({"ALTER TABLE " + quoted(table) + " RENAME TO " + quoted(renamed) + ";",
                                "CREATE VIEW " + quoted(table) +
                                    " AS WITH RECURSIVE endless(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM "
                                    "endless) SELECT " +
                                    quoted(renamed) + ".* FROM " + quoted(renamed) + ", endless;"});
}

bool hugeValueView(MemoryDatabase& database, Random& random, const std::string& table,
                   const std::vector<Column>& columns)
{
    const std::string renamed = fuzzName(random, table);
    const std::size_t huge = below(random, columns.size());
    std::vector<std::string> projection;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        projection.push_back(
            (index == huge ? std::string("printf('%.*c', 400000000, 'x')") : quoted(columns[index].name)) +
            " AS " + quoted(columns[index].name));
    }
    return database.executeAll({"ALTER TABLE " + quoted(table) + " RENAME TO " + quoted(renamed) + ";",
                                "CREATE VIEW " + quoted(table) + " AS SELECT " + joined(projection) +
                                    " FROM " + quoted(renamed) + ";"});
}

bool applyTableMutation(std::string& bytes, Random& random, std::size_t maximumSize, TableMutation mutation)
{
    MemoryDatabase database;
    if (!database.load(bytes)) {
        return false;
    }
    const std::vector<std::string> tables = tablesOf(database);
    if (tables.empty()) {
        return false;
    }
    const std::string& table = tables[below(random, tables.size())];
    const std::vector<Column> columns = columnsOf(database, table);
    if (columns.empty() || !mutation(database, random, table, columns)) {
        return false;
    }
    std::optional<std::string> result = database.serialize();
    if (!result || result->size() > maximumSize) {
        return false;
    }
    bytes = std::move(*result);
    return true;
}

template <TableMutation mutation>
bool sqlMutation(std::string& bytes, Random& random, std::size_t maximumSize)
{
    return applyTableMutation(bytes, random, maximumSize, mutation);
}

struct MutationKind
{
    const char* name;
    unsigned weight;
    bool (*apply)(std::string&, Random&, std::size_t maximumSize);
    bool knownFault = false;
};

constexpr std::array<MutationKind, 18> mutationKinds = {{
    {"page-bytes", 14, flipPageBytes},
    {"database-header", 3, changeDatabaseHeader},
    {"truncate", 4, truncateDatabase},
    {"record-field", 14, breakRecordField},
    {"duplicate-cell", 8, duplicateCell},
    {"hostile-value", 22, sqlMutation<setHostileValues>},
    {"hostile-row", 6, sqlMutation<insertHostileRow>},
    {"duplicate-rows", 6, sqlMutation<duplicateRows>},
    {"delete-rows", 3, sqlMutation<deleteRows>},
    {"view-for-table", 6, sqlMutation<viewInPlaceOfTable>},
    {"drop-column", 3, sqlMutation<dropColumn>},
    {"rename-column", 3, sqlMutation<renameColumn>},
    {"add-column", 2, sqlMutation<addColumn>},
    {"drop-table", 2, sqlMutation<dropTable>},
    {"rebuild-table", 3, sqlMutation<rebuildTable>},
    {"borrow-root-page", 3, sqlMutation<borrowRootPage>},
    {"endless-view", 3, sqlMutation<endlessView>, true},
    {"huge-value-view", 3, sqlMutation<hugeValueView>, true},
}};

} // namespace

const char* mutateDatabase(std::string& database, Random& random, std::size_t maximumSize, bool knownFaults)
{
    const auto weightOf = [knownFaults](const MutationKind& kind) {
        return kind.knownFault && !knownFaults ? 0u : kind.weight;
    };
    unsigned totalWeight = 0;
    for (const MutationKind& kind : mutationKinds) {
        totalWeight += weightOf(kind);
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        unsigned point = static_cast<unsigned>(random() % totalWeight);
        const MutationKind* chosen = &mutationKinds.front();
        for (const MutationKind& kind : mutationKinds) {
            if (point < weightOf(kind)) {
                chosen = &kind;
                break;
            }
            point -= weightOf(kind);
        }
        std::string mutated = database;
        if (chosen->apply(mutated, random, maximumSize) && mutated.size() <= maximumSize &&
            mutated != database) {
            database = std::move(mutated);
            return chosen->name;
        }
    }
    return nullptr;
}

} // namespace lumidex::fuzz
