// One table leaf page carved on its own: records are found wherever they lie in zeroed free
// space (which the carver skips many bytes at a time), and a body is given once however many
// cells of the page hold it.
#include "sqlitepages/FoundRows.h"
#include "sqlitepages/PageCarver.h"
#include "tests/sqlitepages/CarverTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumidex::tests {
namespace {

using namespace std::string_literals;
using sqlitepages::Place;

constexpr std::size_t pageSize = 4096;

// A record of the note table: a NULL row id, `title`, a real and the integer 1.
std::string noteRecord(const std::string& title)
{
    const std::uint64_t serialType = 13 + 2 * title.size();
    EXPECT_LT(serialType, 0x80u) << "one-byte serial type expected";
    return "\x05\x00"s + static_cast<char>(serialType) + "\x07\x09"s + title +
        "\x41\xD4\xDC\x93\x80\x20\x00\x00"s;
}

void put16(std::string& page, std::size_t at, std::size_t value)
{
    page[at] = static_cast<char>(value >> 8);
    page[at + 1] = static_cast<char>(value & 0xFF);
}

// A zeroed table leaf page without cells whose content starts at `contentStart`.
std::string emptyLeafPage(std::size_t contentStart)
{
    std::string page(pageSize, '\0');
    page[0] = 0x0D;
    put16(page, 5, contentStart);
    return page;
}

class OnePage
{
public:
    OnePage()
        : m_budget({}, m_noStop)
        , m_carver(m_tables, header(), {}, m_budget)
        , m_rows(m_budget)
    { }

    // The rows of the page's free space, as carved for a page the database uses.
    std::vector<std::string> freeSpaceTitles(const std::string& page)
    {
        const auto layout = sqlitepages::tableLeafLayout(page, 0, pageSize);
        EXPECT_TRUE(layout);
        m_carver.carveFreeSpace(page, *layout, std::nullopt, m_rows);
        return titles(Place::Unallocated);
    }

    // The rows of the page's intact cells, as read from a free page.
    std::vector<std::string> cellTitles(const std::string& page)
    {
        const auto layout = sqlitepages::tableLeafLayout(page, 0, pageSize);
        EXPECT_TRUE(layout);
        m_carver.readCells(page, *layout, Place::Freelist, m_rows);
        return titles(Place::Freelist);
    }

private:
    static sqlitepages::DatabaseHeader header()
    {
        sqlitepages::DatabaseHeader header;
        header.pageSize = pageSize;
        header.usableSize = pageSize;
        header.pageCount = 1;
        return header;
    }

    std::vector<std::string> titles(Place place)
    {
        std::vector<std::string> titles;
        for (const sqlitepages::CarvedRow& row : m_rows.rows()) {
            EXPECT_EQ(row.place, place);
            titles.emplace_back(row.values.at(1).bytes);
        }
        return titles;
    }

    const std::vector<sqlitepages::TableShape> m_tables {noteShape()};
    const std::function<bool()> m_noStop;
    sqlitepages::CarvingBudget m_budget;
    sqlitepages::PageCarver m_carver;
    sqlitepages::FoundRows m_rows;
};

// Offsets on either side of the steps of 32 and 8 bytes the zeros are skipped by, counted from
// the end of the (empty) cell pointer array and back from the content start.
TEST(PageCarver, FindsARecordWhereverItLiesAmongZeros)
{
    constexpr std::size_t contentStart = 3000;
    const std::string record = noteRecord("lost in the gap");
    for (const std::size_t at : {8, 9, 15, 16, 17, 39, 40, 41, 71, 72, 73, 1000, 1031, 1032, 1033}) {
        for (const std::size_t zerosAbove : {4, 5, 8, 31, 32, 33, 100}) {
            SCOPED_TRACE("record at " + std::to_string(at) + ", zeros above it " +
                         std::to_string(zerosAbove));
            std::string page = emptyLeafPage(at + record.size() + zerosAbove);
            page.replace(at, record.size(), record);
            EXPECT_EQ(OnePage().freeSpaceTitles(page), std::vector<std::string> {"lost in the gap"});
        }
        std::string page = emptyLeafPage(contentStart);
        page.replace(at, record.size(), record);
        EXPECT_EQ(OnePage().freeSpaceTitles(page), std::vector<std::string> {"lost in the gap"}) << at;
    }
}

// Freed cells stacked below the content start and a record lower in the gap, with zeros or other
// bytes between them: the search for freed cells from the top must not hide the record below.
TEST(PageCarver, FindsFreedCellsAtTheTopOfTheGapAndARecordBelowThem)
{
    constexpr std::size_t contentStart = 3000;
    // A freed cell: a free block's header (no next block, its size) over the cell's payload
    // size and row id, then the record.
    const auto freedCell = [](const std::string& title) {
        std::string cell = "\0\0\0\0"s + noteRecord(title);
        put16(cell, 2, cell.size());
        return cell;
    };
    const std::string upper = freedCell("freed last");
    const std::string lower = freedCell("freed first");
    const std::string record = noteRecord("older record");
    struct Case
    {
        const char* layout;
        std::size_t recordAt;
        std::string between; // the bytes just below the freed cells
    };
    const Case cases[] = {
        {"zeros between", 100, ""},
        {"record just below the cells", contentStart - upper.size() - lower.size() - record.size(), ""},
        {"stray byte below the cells", 100, "\x01"},
        {"stray bytes 40 below the cells", 100, "\x01\x02" + std::string(40, '\0')},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.layout);
        std::string page = emptyLeafPage(contentStart);
        std::size_t at = contentStart - upper.size();
        page.replace(at, upper.size(), upper);
        at -= lower.size();
        page.replace(at, lower.size(), lower);
        if (!test.between.empty()) {
            page.replace(at - test.between.size(), test.between.size(), test.between);
        }
        page.replace(test.recordAt, record.size(), record);
        EXPECT_EQ(OnePage().freeSpaceTitles(page),
                  (std::vector<std::string> {"freed last", "freed first", "older record"}));
    }
}

// The bodies of a page's cells are all hashed before the first is looked up; a body that an
// earlier cell of the same page gave must still count as found.
TEST(PageCarver, GivesABodyThatSeveralCellsOfAPageHoldOnce)
{
    const auto pageWithCells = [](const std::vector<std::string>& titles) {
        std::string page = emptyLeafPage(0);
        std::size_t contentStart = pageSize;
        put16(page, 3, titles.size());
        for (std::size_t index = 0; index < titles.size(); ++index) {
            const std::string record = noteRecord(titles[index]);
            // Payload size and row id, one byte each, then the record.
            const std::string cell =
                static_cast<char>(record.size()) + std::string(1, static_cast<char>(index + 1)) + record;
            contentStart -= cell.size();
            page.replace(contentStart, cell.size(), cell);
            put16(page, 8 + 2 * index, contentStart);
        }
        put16(page, 5, contentStart);
        return page;
    };
    EXPECT_EQ(OnePage().cellTitles(pageWithCells({"same", "same"})), std::vector<std::string> {"same"});
    // The cells are read in the order they lie in the page, which is the reverse of the order
    // they were put in here.
    EXPECT_EQ(OnePage().cellTitles(pageWithCells({"one", "two", "one", "three", "two"})),
              (std::vector<std::string> {"two", "three", "one"}));
}

} // namespace
} // namespace lumidex::tests
