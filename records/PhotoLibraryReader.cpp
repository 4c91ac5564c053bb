// The Photos library reader. Besides the column probes, four statements: the asset rows (0 Z_PK,
// 1 ZDIRECTORY, 2 ZFILENAME, 3 ZDATECREATED, 4 ZWIDTH, 5 ZHEIGHT, 6 ZFAVORITE, 7 ZHIDDEN,
// 8 ZTRASHEDSTATE, 9 ZTRASHEDDATE, 10 ZLATITUDE, 11 ZLONGITUDE, 12 ZKINDSUBTYPE, 13 ZPLAYBACKSTYLE,
// 14 the original file name from ZADDITIONALASSETATTRIBUTES), with NULL for each column the store
// lacks; the entity numbers of Asset and GenericAsset in Z_PRIMARYKEY; the columns of every table
// named like an album join table, to find the one of this store; and the (asset Z_PK, album
// title) pairs of that table, which the assets take by their Z_PK.
#include "records/PhotoLibraryReader.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/ReadControl.h"
#include "records/TableColumns.h"
#include "records/TextOrder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace lumidex {

namespace {

// No camera makes pictures wider or higher than this; a larger stored size is damage.
constexpr double largestDimension = 1'000'000;

// The latitude and longitude Photos stores for a picture without a place.
constexpr double noPlace = -180.0;

// ZKINDSUBTYPE of a Live Photo, and ZPLAYBACKSTYLE of one.
constexpr std::int32_t livePhotoSubtype = 2;
constexpr std::int32_t livePhotoPlayback = 3;

// The columns after Z_PK, ZDIRECTORY and ZFILENAME, in statement order; each reads as NULL where
// the store lacks it.
constexpr std::string_view fieldColumns[] = {"ZDATECREATED", "ZWIDTH",        "ZHEIGHT",       "ZFAVORITE",
                                             "ZHIDDEN",      "ZTRASHEDSTATE", "ZTRASHEDDATE",  "ZLATITUDE",
                                             "ZLONGITUDE",   "ZKINDSUBTYPE",  "ZPLAYBACKSTYLE"};

enum AssetColumn
{
    keyColumn,
    directoryColumn,
    fileNameColumn,
    dateCreatedColumn,
    widthColumn,
    heightColumn,
    favoriteColumn,
    hiddenColumn,
    trashedStateColumn,
    trashedDateColumn,
    latitudeColumn,
    longitudeColumn,
    kindSubtypeColumn,
    playbackStyleColumn,
    originalFileNameColumn,
    assetColumnCount
};
static_assert(std::size(fieldColumns) == originalFileNameColumn - dateCreatedColumn);

// The album titles of each asset, by the asset's Z_PK.
using TitlesByAsset = std::unordered_map<std::int64_t, std::vector<std::string>>;

// What an empty column list means: a stop or a spent limit of the read scope makes TableColumns
// see no columns, and must end the reading as such; otherwise the table or its columns are truly
// missing, which means `otherwise`.
std::int32_t missingColumnsResult(std::int32_t otherwise)
{
    const ReadScope* scope = ReadScope::current();
    if (scope && scope->stopRequested()) {
        return result::Stopped;
    }
    if (scope && scope->limitReached()) {
        return result::ReadLimitReached;
    }
    return otherwise;
}

// The whole text as a finite number ("4032", "51.5007", "1.0e+20"); nothing for NULL, for text
// that is no number or has more after it, and for infinities.
std::optional<double> storedNumber(const char* value)
{
    if (!value) {
        return std::nullopt;
    }
    const std::string_view text(value);
    double number = 0;
    // from_chars, not strtod: the program's locale may want a decimal comma.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// Pixels of a stored width or height; 0 for what is no size: no number, below 0, absurdly large.
std::int64_t dimensionOf(const char* value)
{
    const std::optional<double> pixels = storedNumber(value);
    if (!pixels || *pixels < 0 || *pixels > largestDimension) {
        return 0;
    }
    return static_cast<std::int64_t>(*pixels);
}

// Sets both coordinates, or neither: Photos' "no place" in either, NULL, or degrees off the globe
// leave the asset without a place.
void setPlace(PhotoAsset& asset, const char* latitudeValue, const char* longitudeValue)
{
    const std::optional<double> latitude = storedNumber(latitudeValue);
    const std::optional<double> longitude = storedNumber(longitudeValue);
    // -180 as a latitude is off the globe anyway; as a longitude it is only Photos' "no place".
    if (!latitude || !longitude || std::fabs(*latitude) > 90 || *longitude == noPlace ||
        std::fabs(*longitude) > 180) {
        return;
    }
    asset.latitude = latitude;
    asset.longitude = longitude;
}

// One asset row in the columns of AssetColumn. A row without a folder or a file name names no
// file and is left out; `keys` takes the Z_PK of each kept row (none for NULL).
int appendAssetRow(std::vector<PhotoAsset>& assets, std::vector<std::optional<std::int64_t>>& keys,
                   int columnCount, char** values)
{
    if (columnCount < assetColumnCount) {
        return 0;
    }
    PhotoAsset asset;
    asset.directory = columnText(values[directoryColumn]);
    asset.fileName = columnText(values[fileNameColumn]);
    if (asset.directory.empty() || asset.fileName.empty()) {
        return 0;
    }
    asset.dateTaken = localDateTextOfColumn(values[dateCreatedColumn]);
    asset.width = dimensionOf(values[widthColumn]);
    asset.height = dimensionOf(values[heightColumn]);
    asset.favorite = columnInteger(values[favoriteColumn]) != 0;
    asset.hidden = columnInteger(values[hiddenColumn]) != 0;
    asset.trashed = columnInteger(values[trashedStateColumn]) == 1;
    asset.trashedDate = localDateTextOfColumn(values[trashedDateColumn]);
    setPlace(asset, values[latitudeColumn], values[longitudeColumn]);
    asset.originalFileName = columnText(values[originalFileNameColumn]);
    asset.live = columnInteger(values[kindSubtypeColumn]) == livePhotoSubtype ||
        columnInteger(values[playbackStyleColumn]) == livePhotoPlayback;
    assets.push_back(std::move(asset));
    keys.push_back(values[keyColumn] ? std::optional(columnInteger64(values[keyColumn])) : std::nullopt);
    return 0;
}

// The asset table's column for the select list, or NULL where the table lacks it.
std::string selectedAssetColumn(const TableColumns& asset, std::string_view column)
{
    return asset.has(column) ? "asset." + std::string(column) : std::string("NULL");
}

// A field column for the select list. SQLite hands every value over as text, and writing a real
// number as text costs it most of the statement's time: dates go as whole seconds where they are
// real numbers of a sane size, and Photos' "no place" (-180) as NULL, which reads the same.
std::string selectedFieldExpression(const TableColumns& asset, std::string_view column)
{
    const std::string selected = selectedAssetColumn(asset, column);
    if (selected == "NULL") {
        return selected;
    }
    if (column == "ZDATECREATED" || column == "ZTRASHEDDATE") {
        return "CASE WHEN typeof(" + selected + ") = 'real' AND " + selected +
            " BETWEEN -1e12 AND 1e12 THEN CAST(" + selected + " AS INTEGER) ELSE " + selected + " END";
    }
    if (column == "ZLATITUDE" || column == "ZLONGITUDE") {
        return "NULLIF(" + selected + ", -180)";
    }
    return selected;
}

// The original file name, from the attributes row the asset points to (or, in a store whose
// assets keep no such pointer, the row that points to the asset); NULL without either.
std::string originalFileNameExpression(BackupDatabase& database, const TableColumns& asset)
{
    const TableColumns attributes(database, "ZADDITIONALASSETATTRIBUTES");
    if (!attributes.has("ZORIGINALFILENAME")) {
        return "NULL";
    }
    // A subquery rather than a join: attributes rows that share a key never repeat an asset.
    const std::string select =
        "(SELECT attributes.ZORIGINALFILENAME FROM ZADDITIONALASSETATTRIBUTES AS attributes WHERE ";
    if (asset.has("ZADDITIONALATTRIBUTES") && attributes.has("Z_PK")) {
        return select + "attributes.Z_PK = asset.ZADDITIONALATTRIBUTES LIMIT 1)";
    }
    if (attributes.has("ZASSET") && asset.has("Z_PK")) {
        return select + "attributes.ZASSET = asset.Z_PK LIMIT 1)";
    }
    return "NULL";
}

std::string assetStatement(BackupDatabase& database, std::string_view table, const TableColumns& asset)
{
    std::string statement =
        "SELECT " + selectedAssetColumn(asset, "Z_PK") + ", asset.ZDIRECTORY, asset.ZFILENAME";
    for (const std::string_view column : fieldColumns) {
        statement += ", " + selectedFieldExpression(asset, column);
    }
    statement +=
        ", " + originalFileNameExpression(database, asset) + " FROM " + std::string(table) + " AS asset";
    if (asset.has("Z_PK")) {
        statement += " ORDER BY asset.Z_PK";
    }
    return statement + ";";
}

bool equalIgnoringAsciiCase(std::string_view left, std::string_view right)
{
    const auto upper = [](char character) {
        return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
    };
    return left.size() == right.size() &&
        std::equal(left.begin(), left.end(), right.begin(),
                   [&upper](char one, char other) { return upper(one) == upper(other); });
}

// The entity number of a Core Data name "Z_<number><suffix>" ("Z_26ASSETS" with suffix "ASSETS"
// gives "26"), letter case aside; empty for a name of another shape. Numbers longer than nine
// digits are no entity numbers.
std::string_view entityNumber(std::string_view name, std::string_view suffix)
{
    constexpr std::size_t longestNumber = 9;
    if (name.size() <= 2 + suffix.size() || !equalIgnoringAsciiCase(name.substr(0, 2), "Z_") ||
        !equalIgnoringAsciiCase(name.substr(name.size() - suffix.size()), suffix)) {
        return {};
    }
    const std::string_view number = name.substr(2, name.size() - 2 - suffix.size());
    const bool digits =
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits && number.size() <= longestNumber ? number : std::string_view();
}

std::int64_t numberValue(std::string_view digits)
{
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// A table Z_<a>ASSETS as its columns show it: whether it has Z_<a>ALBUMS, and the numbers <b>
// of its Z_<b>ASSETS columns.
struct JoinCandidate
{
    std::string albumNumber;
    bool hasAlbumColumn = false;
    std::vector<std::string> assetNumbers;
};

// The album join table of the store and its two key columns.
struct AlbumJoin
{
    std::string table;
    std::string albumColumn;
    std::string assetColumn;
};

// The entity numbers that an asset column of the join table may carry: those of 'Asset' and of
// 'GenericAsset' (older stores join their albums to it). Empty when Z_PRIMARYKEY names neither.
std::int32_t readAssetEntities(BackupDatabase& database, std::unordered_set<std::int64_t>& entities)
{
    const TableColumns primaryKeys(database, "Z_PRIMARYKEY");
    if (!primaryKeys.has("Z_ENT") || !primaryKeys.has("Z_NAME")) {
        return result::Success;
    }
    return statementResult(
        database.exec("SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME IN ('Asset', 'GenericAsset');",
                      [&entities](int columnCount, char** values, char**) {
                          if (columnCount > 0 && values[0]) {
                              entities.insert(columnInteger64(values[0]));
                          }
                          return 0;
                      }));
}

// Finds the album join table: among the tables (never views) named Z_<a>ASSETS, the first by
// name with a column Z_<a>ALBUMS and exactly one column Z_<b>ASSETS whose <b> is an asset
// entity. `join` stays empty when no table qualifies. Returns the statements' result.
std::int32_t findAlbumJoin(BackupDatabase& database, std::optional<AlbumJoin>& join)
{
    std::unordered_set<std::int64_t> assetEntities;
    if (const std::int32_t read = readAssetEntities(database, assetEntities); read != result::Success) {
        return read;
    }
    std::map<std::string, JoinCandidate> candidates;
    const std::int32_t read = statementResult(
        database.exec("SELECT m.name, c.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
                      "WHERE m.type = 'table' AND m.name LIKE 'Z\\_%ASSETS' ESCAPE '\\';",
                      [&candidates](int columnCount, char** values, char**) {
                          if (columnCount < 2 || !values[0] || !values[1]) {
                              return 0;
                          }
                          const std::string_view table(values[0]);
                          const std::string_view albumNumber = entityNumber(table, "ASSETS");
                          if (albumNumber.empty()) {
                              return 0;
                          }
                          JoinCandidate& candidate = candidates[std::string(table)];
                          candidate.albumNumber = albumNumber;
                          const std::string_view column(values[1]);
                          if (entityNumber(column, "ALBUMS") == albumNumber) {
                              candidate.hasAlbumColumn = true;
                          } else if (const std::string_view assetNumber = entityNumber(column, "ASSETS");
                                     !assetNumber.empty()) {
                              candidate.assetNumbers.emplace_back(assetNumber);
                          }
                          return 0;
                      }));
    if (read != result::Success) {
        return read;
    }
    for (const auto& [table, candidate] : candidates) {
        std::vector<std::string> matching;
        for (const std::string& number : candidate.assetNumbers) {
            if (assetEntities.empty() || assetEntities.contains(numberValue(number))) {
                matching.push_back(number);
            }
        }
        if (candidate.hasAlbumColumn && matching.size() == 1) {
            join = AlbumJoin {"Z_" + candidate.albumNumber + "ASSETS",
                              "Z_" + candidate.albumNumber + "ALBUMS", "Z_" + matching.front() + "ASSETS"};
            return result::Success;
        }
    }
    return result::Success;
}

// The titles of the albums that hold each asset, through the join table; albums without a title
// and albums in "Recently Deleted" are left out. Returns the statements' result.
std::int32_t readAlbumTitles(BackupDatabase& database, TitlesByAsset& titles)
{
    const TableColumns album(database, "ZGENERICALBUM");
    if (!album.has("Z_PK") || !album.has("ZTITLE")) {
        return missingColumnsResult(result::Success);
    }
    std::optional<AlbumJoin> join;
    if (const std::int32_t found = findAlbumJoin(database, join); found != result::Success || !join) {
        return found;
    }
    // `<> ''` also leaves out NULL titles. ZTRASHEDSTATE may be NULL, which is no trashed album.
    const std::string statement = "SELECT joined." + join->assetColumn + ", album.ZTITLE FROM " +
        join->table + " AS joined JOIN ZGENERICALBUM AS album ON album.Z_PK = joined." + join->albumColumn +
        " WHERE album.ZTITLE <> ''" +
        (album.has("ZTRASHEDSTATE") ? " AND album.ZTRASHEDSTATE IS NOT 1;" : ";");
    return statementResult(database.exec(statement, [&titles](int columnCount, char** values, char**) {
        if (columnCount < 2 || !values[0]) {
            return 0;
        }
        std::string title = columnText(values[1]);
        if (!title.empty()) {
            titles[columnInteger64(values[0])].push_back(std::move(title));
        }
        return 0;
    }));
}

// Hands each asset its album titles in title order, each title once. The titles move to the
// asset: a second asset with the same Z_PK, which only a damaged store holds, gets none rather
// than a copy of them.
void attachAlbums(std::vector<PhotoAsset>& assets, const std::vector<std::optional<std::int64_t>>& keys,
                  TitlesByAsset& titles)
{
    // Case-blind order first, then bytes, so that equal titles end up next to each other.
    const auto titleOrder = [](const std::string& left, const std::string& right) {
        const int order = compareIgnoringCase(left, right);
        return order != 0 ? order < 0 : left < right;
    };
    for (std::size_t index = 0; index < assets.size(); ++index) {
        const auto found = keys[index] ? titles.find(*keys[index]) : titles.end();
        if (found == titles.end()) {
            continue;
        }
        std::vector<std::string> albums = std::move(found->second);
        found->second.clear();
        std::sort(albums.begin(), albums.end(), titleOrder);
        albums.erase(std::unique(albums.begin(), albums.end()), albums.end());
        assets[index].albums = std::move(albums);
    }
}

} // namespace

std::int32_t readPhotoLibrary(const std::string& path, std::vector<PhotoAsset>& assets)
{
    assets.clear();
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    refreshLocalTimeZone();
    TableColumns asset(database, "ZASSET");
    std::string_view table = "ZASSET";
    if (!asset.tableExists()) {
        asset = TableColumns(database, "ZGENERICASSET");
        table = "ZGENERICASSET";
    }
    if (!asset.has("ZDIRECTORY") || !asset.has("ZFILENAME")) {
        return missingColumnsResult(result::SqlFailed);
    }
    std::vector<std::optional<std::int64_t>> keys;
    const std::int32_t read = statementResult(database.exec(
        assetStatement(database, table, asset), [&assets, &keys](int columnCount, char** values, char**) {
            return appendAssetRow(assets, keys, columnCount, values);
        }));
    if (read != result::Success) {
        return read;
    }
    TitlesByAsset titles;
    const std::int32_t albums = readAlbumTitles(database, titles);
    attachAlbums(assets, keys, titles);
    return albums;
}

} // namespace lumidex
