// Tests of the Photos library reader on Photos.sqlite fixtures of each generation, on stores that
// lack its optional parts, on damaged values, and on databases built to mislead or flood it.
#include "platform/ResultCodes.h"
#include "records/PhotoLibraryReader.h"
#include "records/ReadControl.h"
#include "tests/fixtures/PhotosDatabase.h"
#include "tests/fixtures/SqliteWriter.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace lumidex {
namespace {

using namespace fixtures;

// One line per asset, so that a difference shows in the failure message at a glance.
std::string describe(const PhotoAsset& asset)
{
    std::ostringstream line;
    line << std::setprecision(10) << asset.directory << '/' << asset.fileName << " taken '" << asset.dateTaken
         << "' " << asset.width << 'x' << asset.height;
    if (asset.favorite) {
        line << " favorite";
    }
    if (asset.hidden) {
        line << " hidden";
    }
    if (asset.trashed) {
        line << " trashed";
    }
    if (!asset.trashedDate.empty()) {
        line << " '" << asset.trashedDate << "'";
    }
    if (asset.latitude || asset.longitude) {
        const auto degrees = [](const std::optional<double>& value) {
            std::ostringstream text;
            text << std::setprecision(10);
            value ? text << *value : text << "none";
            return text.str();
        };
        line << " at " << degrees(asset.latitude) << ',' << degrees(asset.longitude);
    }
    if (!asset.originalFileName.empty()) {
        line << " from '" << asset.originalFileName << "'";
    }
    if (!asset.albums.empty()) {
        line << " in [";
        for (std::size_t index = 0; index < asset.albums.size(); ++index) {
            line << (index == 0 ? "" : ", ") << asset.albums[index];
        }
        line << ']';
    }
    if (asset.live) {
        line << " live";
    }
    return line.str();
}

std::vector<std::string> describeAll(const std::vector<PhotoAsset>& assets)
{
    std::vector<std::string> lines;
    for (const PhotoAsset& asset : assets) {
        lines.push_back(describe(asset));
    }
    return lines;
}

// Runs SQL on a fixture after it was written, for what the fixture itself never writes.
void executeOn(const std::string& path, const std::string& sql)
{
    sqlite3* database = nullptr;
    if (sqlite3_open(path.c_str(), &database) != SQLITE_OK ||
        sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(database);
        sqlite3_close(database);
        throw std::runtime_error("test SQL failed: " + message);
    }
    sqlite3_close(database);
}

const std::vector<PhotoAlbumRow> albums = {
    {.title = "Trips"}, {.title = "Family"}, {.title = "Trips"}, {.title = "Old", .trashed = true},
    {.title = "beach"}, {.title = "Zoo"},    {.title = sqlNull}, {.title = ""},
};

const std::vector<PhotoAssetRow> library = {
    {.fileName = "IMG_0001.HEIC",
     .dateCreated = 600000000.5,
     .width = std::int64_t {4032},
     .height = std::int64_t {3024},
     .favorite = true,
     .latitude = 51.5007,
     .longitude = -0.1246,
     .originalFileName = "IMG_4821.HEIC",
     .albums = {0, 1, 2},
     .kindSubtype = 2},
    {.fileName = "IMG_0002.MOV",
     .width = std::int64_t {1920},
     .height = std::int64_t {1080},
     .hidden = true,
     .trashed = true,
     .trashedDate = 600086400.0,
     .latitude = 48.8584,
     .albums = {3},
     .playbackStyle = 4},
    {.directory = "DCIM/101APPLE",
     .fileName = "IMG_0103.JPG",
     .dateCreated = 631152000.0,
     .width = std::int64_t {3024},
     .height = std::int64_t {4032},
     .latitude = sqlNull,
     .longitude = sqlNull,
     .albums = {5, 1, 4},
     .playbackStyle = 3},
    {.directory = "DCIM/101APPLE",
     .fileName = "IMG_0104.PNG",
     .dateCreated = 631152100.0,
     .width = std::int64_t {1170},
     .height = std::int64_t {2532},
     .latitude = 0.0,
     .longitude = 0.0,
     .albums = {6, 7},
     .kindSubtype = 10},
};

const std::vector<std::string> libraryRead = {
    "DCIM/100APPLE/IMG_0001.HEIC taken '2020-01-06 10:40:00' 4032x3024 favorite at 51.5007,-0.1246 from "
    "'IMG_4821.HEIC' in [Family, Trips] live",
    "DCIM/100APPLE/IMG_0002.MOV taken '' 1920x1080 hidden trashed '2020-01-07 10:40:00'",
    "DCIM/101APPLE/IMG_0103.JPG taken '2021-01-01 00:00:00' 3024x4032 in [beach, Family, Zoo] live",
    "DCIM/101APPLE/IMG_0104.PNG taken '2021-01-01 00:01:40' 1170x2532 at 0,0",
};

const char* nameOf(PhotosSchema schema)
{
    switch (schema) {
    case PhotosSchema::Ios12:
        return "iOS 12";
    case PhotosSchema::Ios13:
        return "iOS 13";
    case PhotosSchema::Ios14:
        return "iOS 14";
    case PhotosSchema::Ios15:
        return "iOS 15";
    case PhotosSchema::Ios16:
        return "iOS 16";
    case PhotosSchema::Ios18:
        break;
    }
    return "iOS 18";
}

TEST(PhotoLibraryReader, EveryGenerationReadsTheSameAssets)
{
    // Titles: sorted without regard to case, each once (two albums are called "Trips"); the
    // trashed album and those without a title are left out. Live by subtype 2 or playback style 3;
    // -180 in one coordinate, or NULL, is no place; 0,0 is one.
    for (const PhotosSchema schema : allPhotosSchemas) {
        TempFolder folder;
        writePhotosDatabase(folder / "Photos.sqlite", schema, library, albums);
        std::vector<PhotoAsset> assets(2);
        EXPECT_EQ(readPhotoLibrary(folder / "Photos.sqlite", assets), result::Success) << nameOf(schema);
        EXPECT_EQ(describeAll(assets), libraryRead) << nameOf(schema);
    }
}

TEST(PhotoLibraryReader, UnknownLayoutsAndUnreadableFilesFail)
{
    struct Case
    {
        const char* name;
        const char* schema; // empty: the file is written as it stands below
        std::int32_t result;
    };
    const std::vector<Case> cases = {
        {"no asset table", "CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, ZTITLE VARCHAR);",
         result::SqlFailed},
        {"ZASSET without ZFILENAME", "CREATE TABLE ZASSET (Z_PK INTEGER PRIMARY KEY, ZDIRECTORY VARCHAR);",
         result::SqlFailed},
        {"ZGENERICASSET without ZDIRECTORY",
         "CREATE TABLE ZGENERICASSET (Z_PK INTEGER PRIMARY KEY, ZFILENAME VARCHAR);", result::SqlFailed},
        {"not a database", "", result::SqlFailed},
    };
    for (const Case& item : cases) {
        TempFolder folder;
        const std::string path = folder / "Photos.sqlite";
        if (std::string_view(item.schema).empty()) {
            writeFile(path, std::string(4096, 'x'));
        } else {
            SqliteWriter writer(path);
            writer.execute(item.schema);
            writer.commit();
        }
        std::vector<PhotoAsset> assets(1);
        EXPECT_EQ(readPhotoLibrary(path, assets), item.result) << item.name;
        EXPECT_TRUE(assets.empty()) << item.name;
    }
    TempFolder folder;
    std::vector<PhotoAsset> assets;
    EXPECT_EQ(readPhotoLibrary(folder / "absent.sqlite", assets), SQLITE_CANTOPEN);
}

TEST(PhotoLibraryReader, RowsWithoutAFolderOrFileNameAreLeftOut)
{
    const std::vector<PhotoAssetRow> rows = {
        {.fileName = "IMG_0001.HEIC", .albums = {0}},
        {.directory = sqlNull, .fileName = "IMG_0002.HEIC", .albums = {0}},
        {.directory = "", .fileName = "IMG_0003.HEIC"},
        {.fileName = sqlNull, .albums = {0}},
        {.fileName = ""},
        {.fileName = "IMG_0006.HEIC", .albums = {1}},
    };
    TempFolder folder;
    writePhotosDatabase(folder / "Photos.sqlite", PhotosSchema::Ios18, rows,
                        {{.title = "A"}, {.title = "B"}});
    std::vector<PhotoAsset> assets;
    EXPECT_EQ(readPhotoLibrary(folder / "Photos.sqlite", assets), result::Success);
    const std::vector<std::string> expected = {"DCIM/100APPLE/IMG_0001.HEIC taken '' 0x0 in [A]",
                                               "DCIM/100APPLE/IMG_0006.HEIC taken '' 0x0 in [B]"};
    EXPECT_EQ(describeAll(assets), expected) << "the albums stay with their asset past the rows left out";
}

TEST(PhotoLibraryReader, AStoreWithoutItsOptionalPartsStillGivesItsAssets)
{
    struct Case
    {
        const char* name;
        PhotosStoreParts parts;
        const char* read;
    };
    const std::vector<Case> cases = {
        {"whole store",
         {},
         "DCIM/100APPLE/IMG_0001.HEIC taken '2020-01-06 10:40:00' 0x0 trashed '2020-01-07 10:40:00' from "
         "'IMG_7001.HEIC' in [Trips]"},
        {"no attributes table",
         {.additionalAttributes = false},
         "DCIM/100APPLE/IMG_0001.HEIC taken '2020-01-06 10:40:00' 0x0 trashed '2020-01-07 10:40:00' in "
         "[Trips]"},
        {"attributes found by their ZASSET",
         {.attributesPointer = false},
         "DCIM/100APPLE/IMG_0001.HEIC taken '2020-01-06 10:40:00' 0x0 trashed '2020-01-07 10:40:00' from "
         "'IMG_7001.HEIC' in [Trips]"},
        {"no join table",
         {.albumJoin = false},
         "DCIM/100APPLE/IMG_0001.HEIC taken '2020-01-06 10:40:00' 0x0 trashed '2020-01-07 10:40:00' from "
         "'IMG_7001.HEIC'"},
        {"no trashed state: no album counts as trashed",
         {.trashedState = false},
         "DCIM/100APPLE/IMG_0001.HEIC taken '2020-01-06 10:40:00' 0x0 from 'IMG_7001.HEIC' in [Old, Trips]"},
        {"no entity names to cross-check",
         {.entityNames = false},
         "DCIM/100APPLE/IMG_0001.HEIC taken '2020-01-06 10:40:00' 0x0 trashed '2020-01-07 10:40:00' from "
         "'IMG_7001.HEIC' in [Trips]"},
        {"none of them",
         {.additionalAttributes = false, .albumJoin = false, .trashedState = false, .entityNames = false},
         "DCIM/100APPLE/IMG_0001.HEIC taken '2020-01-06 10:40:00' 0x0"},
    };
    const std::vector<PhotoAssetRow> rows = {{.fileName = "IMG_0001.HEIC",
                                              .dateCreated = 600000000.0,
                                              .trashed = true,
                                              .trashedDate = 600086400.0,
                                              .originalFileName = "IMG_7001.HEIC",
                                              .albums = {0, 1}}};
    for (const PhotosSchema schema : {PhotosSchema::Ios12, PhotosSchema::Ios16}) {
        for (const Case& item : cases) {
            TempFolder folder;
            writePhotosDatabase(folder / "Photos.sqlite", schema, rows,
                                {{.title = "Trips"}, {.title = "Old", .trashed = true}}, item.parts);
            std::vector<PhotoAsset> assets;
            EXPECT_EQ(readPhotoLibrary(folder / "Photos.sqlite", assets), result::Success)
                << nameOf(schema) << ", " << item.name;
            EXPECT_EQ(describeAll(assets), std::vector<std::string> {item.read})
                << nameOf(schema) << ", " << item.name;
        }
    }
}

TEST(PhotoLibraryReader, DamagedNumbersReadAsNothing)
{
    struct Case
    {
        PhotoAssetRow row;
        const char* read;
    };
    const std::vector<Case> cases = {
        {{.width = std::string("wide"), .height = std::int64_t {-3}}, "0x0"},
        {{.width = std::int64_t {1000000}, .height = std::int64_t {1000001}}, "1000000x0"},
        {{.width = 4032.0, .height = 1e300}, "4032x0"},
        {{.width = std::int64_t {1} << 62, .height = std::string("3024")}, "0x3024"},
        {{.latitude = std::string("north"), .longitude = 10.0}, "0x0"},
        {{.latitude = 95.0, .longitude = 10.0}, "0x0"},
        {{.latitude = 10.0, .longitude = 180.5}, "0x0"},
        {{.latitude = -180.0, .longitude = 10.0}, "0x0"},
        {{.latitude = sqlNull, .longitude = 10.0}, "0x0"},
        {{.latitude = 10.0, .longitude = sqlNull}, "0x0"},
        {{.latitude = -33.8688, .longitude = 151.2093}, "0x0 at -33.8688,151.2093"},
        {{.dateCreated = 1e300, .trashedDate = -1e300}, "0x0"},
        {{.dateCreated = -31622400.0}, "0x0"},
    };
    std::vector<PhotoAssetRow> rows;
    std::vector<std::string> expected;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        PhotoAssetRow row = cases[index].row;
        row.fileName = "IMG_" + std::to_string(1000 + index) + ".HEIC";
        rows.push_back(row);
        const std::string taken = index + 1 == cases.size() ? "2000-01-01 00:00:00" : "";
        expected.push_back("DCIM/100APPLE/IMG_" + std::to_string(1000 + index) + ".HEIC taken '" + taken +
                           "' " + cases[index].read);
    }
    TempFolder folder;
    writePhotosDatabase(folder / "Photos.sqlite", PhotosSchema::Ios18, rows);
    std::vector<PhotoAsset> assets;
    EXPECT_EQ(readPhotoLibrary(folder / "Photos.sqlite", assets), result::Success);
    EXPECT_EQ(describeAll(assets), expected);
}

TEST(PhotoLibraryReader, TablesAndViewsThatLookLikeTheJoinTableAreNotTakenForIt)
{
    // Each lookalike pairs every album with every asset, and sorts before Z_28ASSETS by name.
    const std::string everyPair =
        " SELECT album.Z_PK, asset.Z_PK FROM ZGENERICALBUM AS album, ZASSET AS asset;";
    const std::string lookalikes = "CREATE VIEW Z_1ASSETS AS SELECT album.Z_PK AS Z_1ALBUMS, asset.Z_PK AS "
                                   "Z_3ASSETS FROM ZGENERICALBUM AS "
                                   "album, ZASSET AS asset;"
                                   "CREATE TABLE Z_10ASSETS (Z_10ALBUMS INTEGER, Z_FOK_3ASSETS INTEGER);"
                                   "INSERT INTO Z_10ASSETS" +
        everyPair +
        "CREATE TABLE Z_11ASSETS (Z_12ALBUMS INTEGER, Z_3ASSETS INTEGER);"
        "INSERT INTO Z_11ASSETS" +
        everyPair +
        "CREATE TABLE Z_12ASSETS (Z_12ALBUMS INTEGER, Z_99ASSETS INTEGER);"
        "INSERT INTO Z_12ASSETS" +
        everyPair +
        "CREATE TABLE Z_1XASSETS (Z_1XALBUMS INTEGER, Z_3ASSETS INTEGER);"
        "INSERT INTO Z_1XASSETS" +
        everyPair;
    TempFolder folder;
    const std::string path = folder / "Photos.sqlite";
    writePhotosDatabase(path, PhotosSchema::Ios16, library, albums);
    ASSERT_EQ(photosTableNames(PhotosSchema::Ios16).joinTable, "Z_28ASSETS");
    executeOn(path, lookalikes);
    std::vector<PhotoAsset> assets;
    EXPECT_EQ(readPhotoLibrary(path, assets), result::Success);
    EXPECT_EQ(describeAll(assets), libraryRead);
}

TEST(PhotoLibraryReader, ReadLimitsEndTheReadingWithTheAssetsReadBeforeKept)
{
    std::vector<PhotoAssetRow> rows;
    for (int index = 0; index < 300; ++index) {
        rows.push_back({.fileName = "IMG_" + std::to_string(1000 + index) + ".HEIC", .albums = {0}});
    }
    TempFolder folder;
    writePhotosDatabase(folder / "Photos.sqlite", PhotosSchema::Ios16, rows, {{.title = "Trips"}});
    ReadLimits limits;
    limits.rows = 150; // the column probes take some 80 rows, the assets the rest
    const ReadScope scope(nullptr, limits);
    std::vector<PhotoAsset> assets;
    EXPECT_EQ(readPhotoLibrary(folder / "Photos.sqlite", assets), result::ReadLimitReached);
    ASSERT_FALSE(assets.empty());
    EXPECT_LT(assets.size(), rows.size());
    for (std::size_t index = 0; index < assets.size(); ++index) {
        EXPECT_EQ(assets[index].fileName, "IMG_" + std::to_string(1000 + index) + ".HEIC");
    }
}

TEST(PhotoLibraryReader, AnEndlessAssetViewEndsByTheStepBudget)
{
    struct Case
    {
        const char* name;
        const char* keyColumn;
        bool rowsBeforeTheEnd;
    };
    // Ordered by Z_PK, the view is sorted before its first row comes; without Z_PK its rows come
    // as they are made.
    const std::vector<Case> cases = {{"with Z_PK", "i AS Z_PK, ", false}, {"without Z_PK", "", true}};
    for (const Case& item : cases) {
        TempFolder folder;
        {
            SqliteWriter writer(folder / "Photos.sqlite");
            writer.execute(
                std::string("CREATE VIEW ZASSET AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                            "FROM n) SELECT ") +
                item.keyColumn +
                "'DCIM/100APPLE' AS ZDIRECTORY, 'IMG_' || i || '.HEIC' AS ZFILENAME FROM n;");
            writer.commit();
        }
        ReadLimits limits;
        limits.vmSteps = 2'000'000;
        const ReadScope scope(nullptr, limits);
        std::vector<PhotoAsset> assets;
        EXPECT_EQ(readPhotoLibrary(folder / "Photos.sqlite", assets), result::ReadLimitReached) << item.name;
        EXPECT_EQ(!assets.empty(), item.rowsBeforeTheEnd) << item.name;
    }
}

TEST(PhotoLibraryReader, AStopIsNoUnknownLayout)
{
    TempFolder folder;
    writePhotosDatabase(folder / "Photos.sqlite", PhotosSchema::Ios14, library, albums);
    ReadStop stop;
    stop.stop();
    const ReadScope scope(&stop);
    std::vector<PhotoAsset> assets;
    EXPECT_EQ(readPhotoLibrary(folder / "Photos.sqlite", assets), result::Stopped);
    EXPECT_TRUE(assets.empty());
}

} // namespace
} // namespace lumidex
