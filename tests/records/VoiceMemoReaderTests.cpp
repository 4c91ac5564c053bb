// Tests of the Voice Memos reader on Recordings.db and CloudRecordings.db fixtures, on the paths
// a store may hold, and on damaged, broken and stopped databases.
#include "platform/ResultCodes.h"
#include "records/ReadControl.h"
#include "records/Records.h"
#include "records/VoiceMemoReader.h"
#include "tests/fixtures/OrganizerDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

namespace lumidex {
namespace {

using namespace fixtures;

// describe flattens a memo into one comparable line. It holds the quoted title and date, then the
// duration or '?' when it equals unknownDuration, then the file name. Deleted memos also get their
// deletion source name and deleted date.
std::string describe(const VoiceMemoRecord& memo)
{
    std::ostringstream line;
    line << "'" << memo.title << "' '" << memo.dateText << "' ";
    memo.duration == unknownDuration ? line << '?' : line << memo.duration;
    line << "s file '" << memo.fileName << "'";
    if (memo.isDeleted != 0) {
        line << " deleted (" << deletedSourceName(memo.deletedSource) << ") '" << memo.deletedDateText << "'";
    }
    return line.str();
}

// The vector starts with one default record, so the expected lines also prove the reader replaces
// earlier contents rather than appending to them. The return code is compared with expected as a
// non-fatal check, so the lines are still returned on a mismatch.
std::vector<std::string> readAll(const std::string& path, std::int32_t expected = result::Success)
{
    std::vector<VoiceMemoRecord> memos(1);
    EXPECT_EQ(readVoiceMemos(path, memos), expected);
    std::vector<std::string> lines;
    for (const VoiceMemoRecord& memo : memos) {
        lines.push_back(describe(memo));
    }
    return lines;
}

TEST(VoiceMemoReader, TheOlderStoreGivesItsRecordingsByTheirFileNames)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "Recordings.db");
        createVoiceMemoSchema(writer, VoiceMemoSchema::Recordings);
        // ZDATE counts seconds from 2001, so 631152000 reads as '2021-01-01 00:00:00'. The
        // absolute ZPATH is cut to its part after the Recordings folder.
        writer.insert("ZRECORDING",
                      {{"ZDATE", 631152000.0},
                       {"ZDURATION", 65.5},
                       {"ZCUSTOMLABEL", "Street 4"},
                       {"ZPATH", "/var/mobile/Media/Recordings/20210101 000000.m4a"}});
        writer.insert(
            "ZRECORDING",
            {{"ZDATE", 600000000.0}, {"ZDURATION", 3.0}, {"ZCUSTOMLABEL", sqlNull}, {"ZPATH", "x.m4a"}});
        // This row has neither a label nor a path, so it is left out. The expected order follows
        // ZDATE, not insertion, so the 600000000 row comes first with an empty title. Durations
        // are whole seconds, so 65.5 reads as 65.
        writer.insert("ZRECORDING", {{"ZDATE", 600000100.0}, {"ZCUSTOMLABEL", sqlNull}, {"ZPATH", sqlNull}});
        writer.commit();
    }
    const std::vector<std::string> expected = {
        "'' '2020-01-06 10:40:00' 3s file 'x.m4a'",
        "'Street 4' '2021-01-01 00:00:00' 65s file '20210101 000000.m4a'"};
    EXPECT_EQ(readAll(folder / "Recordings.db"), expected) << "a row without a title or a file is no memo";
}

TEST(VoiceMemoReader, TheCloudStoreTakesItsTitleLengthAndRecentlyDeletedMark)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "CloudRecordings.db");
        createVoiceMemoSchema(writer, VoiceMemoSchema::CloudRecordings);
        // A non-empty text ZENCRYPTEDTITLE wins over ZCUSTOMLABEL ("Lecture"). A blob title
        // ("Kitchen") or an empty one ("Old idea") falls back to the label.
        writer.insert("ZCLOUDRECORDING",
                      {{"ZDATE", 600000000.0},
                       {"ZDURATION", 12.0},
                       {"ZCUSTOMLABEL", "Street 4"},
                       {"ZENCRYPTEDTITLE", "Lecture"},
                       {"ZPATH", "20200106 104000-1A2B3C4D.m4a"}});
        // With ZDURATION null, ZLOCALDURATION supplies the length, so 7.25 is shown as 7.
        writer.insert("ZCLOUDRECORDING",
                      {{"ZDATE", 600000100.0},
                       {"ZDURATION", sqlNull},
                       {"ZLOCALDURATION", 7.25},
                       {"ZCUSTOMLABEL", "Kitchen"},
                       {"ZENCRYPTEDTITLE", SqlBlob {"\x01\x02\xff"}},
                       {"ZPATH", "20200106 104140-5E6F7A8B.m4a"}});
        // A ZEVICTIONDATE marks the memo recently deleted and becomes its deleted date. Here it is
        // 86400 seconds after ZDATE, which reads as the next day.
        writer.insert("ZCLOUDRECORDING",
                      {{"ZDATE", 600000200.0},
                       {"ZDURATION", 1.0},
                       {"ZCUSTOMLABEL", "Old idea"},
                       {"ZENCRYPTEDTITLE", ""},
                       {"ZEVICTIONDATE", 600086400.0},
                       {"ZPATH", "20200106 104320-9C0D1E2F.m4a"}});
        // A negative duration reads as unknown ('?'). A path that climbs out of the recordings
        // folder leaves the file name empty, yet the memo itself is kept with its title and date.
        writer.insert("ZCLOUDRECORDING",
                      {{"ZDATE", 600000300.0},
                       {"ZDURATION", -4.0},
                       {"ZENCRYPTEDTITLE", "Escape"},
                       {"ZPATH", "../../Library/SMS/sms.db"}});
        writer.commit();
    }
    const std::vector<std::string> expected = {
        "'Lecture' '2020-01-06 10:40:00' 12s file '20200106 104000-1A2B3C4D.m4a'",
        "'Kitchen' '2020-01-06 10:41:40' 7s file '20200106 104140-5E6F7A8B.m4a'",
        "'Old idea' '2020-01-06 10:43:20' 1s file '20200106 104320-9C0D1E2F.m4a' deleted (recently-deleted) "
        "'2020-01-07 10:40:00'",
        "'Escape' '2020-01-06 10:45:00' ?s file ''",
    };
    EXPECT_EQ(readAll(folder / "CloudRecordings.db"), expected);
}

TEST(VoiceMemoReader, StoredPathsStayInsideTheRecordingsFolder)
{
    struct Case
    {
        std::string stored;
        const char* safe;
    };
    // Absolute paths and file URLs under a Recordings folder keep only what follows that folder,
    // and doubled slashes collapse. Each of these gives an empty string: a "." or ".." segment, a
    // backslash, a newline, a location outside the folder, a URL host, nothing after the folder,
    // or more than 1024 characters. A null safe value means the stored path must come back
    // unchanged, as the 1024-character name does.
    const std::vector<Case> cases = {
        {"20200106 104000.m4a", "20200106 104000.m4a"},
        {"Folder/memo.m4a", "Folder/memo.m4a"},
        {"Folder//memo.m4a", "Folder/memo.m4a"},
        {"/var/mobile/Media/Recordings/memo.m4a", "memo.m4a"},
        {"file:///var/mobile/Media/Recordings/memo.m4a", "memo.m4a"},
        {"/Users/a/Library/Recordings/Recordings/memo.m4a", "memo.m4a"},
        {"/var/mobile/Library/SMS/sms.db", ""},
        {"/etc/passwd", ""},
        {"file://host/Recordings/memo.m4a", ""},
        {"../sms.db", ""},
        {"Folder/../../sms.db", ""},
        {"/var/mobile/Media/Recordings/../../Library/SMS/sms.db", ""},
        {"./memo.m4a", ""},
        {"memo\\..\\sms.db", ""},
        {"memo\n.m4a", ""},
        {"", ""},
        {"/", ""},
        {"/var/mobile/Media/Recordings/", ""},
        {std::string(1025, 'a'), ""},
        {std::string(1024, 'a'), nullptr},
    };
    for (const Case& item : cases) {
        const std::string expected = item.safe ? item.safe : item.stored;
        EXPECT_EQ(safeRecordingPath(item.stored), expected) << item.stored.substr(0, 60);
    }
}

TEST(VoiceMemoReader, MissingAndBrokenStoresFail)
{
    TempFolder folder;
    // A missing file returns SQLite's own SQLITE_CANTOPEN. A file that is not a database, and a
    // database without the recordings tables, both return result::SqlFailed. Each of them leaves
    // no records.
    EXPECT_EQ(readAll(folder / "absent.db", SQLITE_CANTOPEN), std::vector<std::string> {});
    writeFile(folder / "garbage.db", std::string(4096, 'x'));
    EXPECT_EQ(readAll(folder / "garbage.db", result::SqlFailed), std::vector<std::string> {});
    {
        SqliteWriter writer(folder / "empty.db");
        writer.execute("CREATE TABLE ZFOLDER (Z_PK INTEGER PRIMARY KEY, ZENCRYPTEDNAME VARCHAR);");
        writer.commit();
    }
    EXPECT_EQ(readAll(folder / "empty.db", result::SqlFailed), std::vector<std::string> {});
    {
        SqliteWriter writer(folder / "CloudRecordings.db");
        createVoiceMemoSchema(writer, VoiceMemoSchema::CloudRecordings);
        writer.insert("ZCLOUDRECORDING", {{"ZPATH", "a.m4a"}});
        writer.commit();
    }
    // The stop is raised before the read starts. With the ReadScope installed, a store with a
    // readable row still returns result::Stopped and no records.
    ReadStop stop;
    stop.stop();
    const ReadScope scope(&stop);
    EXPECT_EQ(readAll(folder / "CloudRecordings.db", result::Stopped), std::vector<std::string> {});
}

} // namespace
} // namespace lumidex
