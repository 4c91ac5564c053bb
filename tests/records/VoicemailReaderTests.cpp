// Tests of the voicemail reader on voicemail.db fixtures of each layout, on damaged values, and
// on databases that are missing, broken, large or stopped.
#include "platform/ResultCodes.h"
#include "records/ReadControl.h"
#include "records/Records.h"
#include "records/VoicemailReader.h"
#include "tests/fixtures/OrganizerDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

namespace lumidex {
namespace {

using namespace fixtures;

// describe flattens a voicemail into one line. It holds the audio file name, quoted date, sender
// and callback number, then the duration or '?' for unknownDuration, and the flags. Deleted ones
// also get their source name and trashed date text.
std::string describe(const VoicemailRecord& voicemail)
{
    std::ostringstream line;
    line << voicemail.audioFileName << " '" << voicemail.dateText << "' from '" << voicemail.sender
         << "' back '" << voicemail.callbackNumber << "' ";
    voicemail.duration == unknownDuration ? line << '?' : line << voicemail.duration;
    line << "s flags " << voicemail.flags;
    if (voicemail.isDeleted != 0) {
        line << " deleted (" << deletedSourceName(voicemail.deletedSource) << ") '"
             << voicemail.trashedDateText << "'";
    }
    return line.str();
}

std::vector<std::string> describeAll(const std::vector<VoicemailRecord>& voicemails)
{
    std::vector<std::string> lines;
    for (const VoicemailRecord& voicemail : voicemails) {
        lines.push_back(describe(voicemail));
    }
    return lines;
}

// The vector starts with one default record, so each expected list also proves the reader replaces
// earlier contents. A wrong return code is reported without stopping the test.
std::vector<std::string> readAll(const std::string& path, std::int32_t expected = result::Success)
{
    std::vector<VoicemailRecord> voicemails(1);
    EXPECT_EQ(readVoicemails(path, voicemails), expected);
    return describeAll(voicemails);
}

TEST(VoicemailReader, EveryLayoutGivesItsVoicemailsOldestFirst)
{
    struct Case
    {
        const char* name;
        VoicemailSchema schema;
        std::vector<std::string> read;
    };
    // Dates are Unix seconds, the trashed date Apple seconds: 0 is no date. Flags 67 are a heard
    // voicemail, 75 a deleted one.
    const std::vector<Case> cases = {
        {"iOS 9",
         VoicemailSchema::Ios9,
         {"2.amr '2017-07-14 02:40:00' from '+15550100002' back '' 5s flags 67 deleted (trash) '2020-01-06 "
          "10:40:00'",
          "1.amr '2020-09-13 12:26:40' from '+15550100001' back '+15550100001' 31s flags 3",
          "3.amr '2021-01-07 06:13:20' from '' back '' 12s flags 75 deleted (trash) ''"}},
        {"iOS 12",
         VoicemailSchema::Ios12,
         {"2.amr '2017-07-14 02:40:00' from '+15550100002' back '' 5s flags 67 deleted (trash) '2020-01-06 "
          "10:40:00'",
          "1.amr '2020-09-13 12:26:40' from '+15550100001' back '+15550100001' 31s flags 3",
          "3.amr '2021-01-07 06:13:20' from '' back '' 12s flags 75 deleted (trash) ''"}},
        {"without the later columns",
         VoicemailSchema::Stripped,
         {"2.amr '2017-07-14 02:40:00' from '+15550100002' back '' 5s flags 0",
          "1.amr '2020-09-13 12:26:40' from '+15550100001' back '' 31s flags 0",
          "3.amr '2021-01-07 06:13:20' from '' back '' 12s flags 0"}},
    };
    // Rows are inserted out of date order (1600000000, 1500000000, 1610000000) and must come back
    // oldest first as 2, 1, 3. The audio file name is the ROWID followed by ".amr", and a null
    // sender reads as empty. The iOS 9 and iOS 12 layouts read alike. The stripped layout lacks
    // callback_num, trashed_date and flags, so it gives an empty callback, flags 0 and no
    // deletion.
    for (const Case& item : cases) {
        TempFolder folder;
        {
            SqliteWriter writer(folder / "voicemail.db");
            createVoicemailSchema(writer, item.schema);
            const bool full = item.schema != VoicemailSchema::Stripped;
            SqlRow first = {{"ROWID", std::int64_t {1}},
                            {"date", std::int64_t {1600000000}},
                            {"sender", "+15550100001"},
                            {"duration", std::int64_t {31}}};
            SqlRow second = {{"ROWID", std::int64_t {2}},
                             {"date", std::int64_t {1500000000}},
                             {"sender", "+15550100002"},
                             {"duration", std::int64_t {5}}};
            SqlRow third = {{"ROWID", std::int64_t {3}},
                            {"date", std::int64_t {1610000000}},
                            {"sender", sqlNull},
                            {"duration", std::int64_t {12}}};
            // Only the full layouts get the later columns. The second row is deleted by its
            // non-zero trashed_date, read as seconds since 2001, even though its flags are those
            // of a heard voicemail. The third row is deleted by its flags alone, and its zero date
            // leaves the trashed text empty.
            if (full) {
                first.insert(first.end(),
                             {{"callback_num", "+15550100001"},
                              {"trashed_date", std::int64_t {0}},
                              {"flags", std::int64_t {3}}});
                second.insert(second.end(),
                              {{"trashed_date", std::int64_t {600000000}}, {"flags", std::int64_t {67}}});
                third.insert(third.end(), {{"trashed_date", std::int64_t {0}}, {"flags", std::int64_t {75}}});
            }
            writer.insert("voicemail", first);
            writer.insert("voicemail", second);
            writer.insert("voicemail", third);
            writer.commit();
        }
        EXPECT_EQ(readAll(folder / "voicemail.db"), item.read) << item.name;
    }
}

TEST(VoicemailReader, DamagedValuesReadAsNothing)
{
    struct Case
    {
        SqlValue date;
        SqlValue duration;
        SqlValue trashedDate;
        const char* read;
    };
    // A text date or one outside the calendar gives empty date text. A duration that is negative,
    // text or as large as 90000 reads as unknown, while 59.9 reads as 59. For the trashed date, 0,
    // null and "never" mean not deleted. 1e300 marks the row deleted with no date text, and the
    // text "600000000" is read as a number.
    const std::vector<Case> cases = {
        {std::string("soon"), std::int64_t {10}, std::int64_t {0}, "'' from '' back '' 10s flags 0"},
        {1e300, -1.0, sqlNull, "'' from '' back '' ?s flags 0"},
        {std::int64_t {-99999999999999}, std::string("long"), std::string("never"),
         "'' from '' back '' ?s flags 0"},
        {std::int64_t {1600000000}, std::int64_t {90000}, 1e300,
         "'2020-09-13 12:26:40' from '' back '' ?s flags 0 deleted (trash) ''"},
        {std::int64_t {1600000000}, 59.9, std::string("600000000"),
         "'2020-09-13 12:26:40' from '' back '' 59s flags 0 deleted (trash) '2020-01-06 10:40:00'"},
    };
    TempFolder folder;
    std::vector<std::string> expected;
    {
        SqliteWriter writer(folder / "voicemail.db");
        createVoicemailSchema(writer, VoicemailSchema::Ios9);
        std::int64_t rowId = 1;
        for (const Case& item : cases) {
            // Rows come in date order; the row ids say which case each is.
            writer.insert("voicemail",
                          {{"ROWID", rowId},
                           {"date", item.date},
                           {"duration", item.duration},
                           {"trashed_date", item.trashedDate}});
            ++rowId;
        }
        writer.commit();
    }
    std::vector<VoicemailRecord> voicemails;
    ASSERT_EQ(readVoicemails(folder / "voicemail.db", voicemails), result::Success);
    ASSERT_EQ(voicemails.size(), cases.size());
    for (const VoicemailRecord& voicemail : voicemails) {
        ASSERT_GE(voicemail.rowId, 1);
        ASSERT_LE(voicemail.rowId, static_cast<std::int64_t>(cases.size()));
        // Records are matched to their cases by rowId, which is first checked to lie in
        // 1..cases.size() so the index stays inside the array. audioFileName is prepended because
        // the case strings leave it out.
        EXPECT_EQ(describe(voicemail), voicemail.audioFileName + " " + cases[voicemail.rowId - 1].read);
    }
}

TEST(VoicemailReader, MissingAndBrokenDatabasesFail)
{
    TempFolder folder;
    // A missing file returns SQLITE_CANTOPEN. Garbage bytes, and a database holding only an
    // unrelated call table, both return result::SqlFailed. Each case leaves no records.
    EXPECT_EQ(readAll(folder / "absent.db", SQLITE_CANTOPEN), std::vector<std::string> {});
    writeFile(folder / "garbage.db", std::string(4096, 'x'));
    EXPECT_EQ(readAll(folder / "garbage.db", result::SqlFailed), std::vector<std::string> {});
    {
        SqliteWriter writer(folder / "other.db");
        writer.execute("CREATE TABLE call (ROWID INTEGER PRIMARY KEY, address TEXT);");
        writer.commit();
    }
    EXPECT_EQ(readAll(folder / "other.db", result::SqlFailed), std::vector<std::string> {});
}

TEST(VoicemailReader, TenThousandRowsAreReadWholeAndAReadLimitEndsThem)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "voicemail.db");
        createVoicemailSchema(writer, VoicemailSchema::Ios12);
        // Each of the 10,000 rows gets a distinct, increasing date, so a full read must return all
        // of them in ROWID order, ending with 10000.amr.
        for (std::int64_t rowId = 1; rowId <= 10'000; ++rowId) {
            writer.insert("voicemail",
                          {{"ROWID", rowId},
                           {"date", 1500000000 + rowId},
                           {"sender", "+1555" + std::to_string(rowId)},
                           {"duration", std::int64_t {20}}});
        }
        writer.commit();
    }
    std::vector<VoicemailRecord> voicemails;
    ASSERT_EQ(readVoicemails(folder / "voicemail.db", voicemails), result::Success);
    ASSERT_EQ(voicemails.size(), 10'000u);
    EXPECT_EQ(voicemails.back().audioFileName, "10000.amr");

    // A row limit of 5,000 is installed through ReadScope. The read then returns
    // result::ReadLimitReached but keeps a non-empty partial list of fewer than 5,000 records,
    // starting with the oldest row, which has rowId 1.
    ReadLimits limits;
    limits.rows = 5'000;
    const ReadScope scope(nullptr, limits);
    EXPECT_EQ(readVoicemails(folder / "voicemail.db", voicemails), result::ReadLimitReached);
    EXPECT_GT(voicemails.size(), 0u);
    EXPECT_LT(voicemails.size(), 5'000u);
    EXPECT_EQ(voicemails.front().rowId, 1);
}

TEST(VoicemailReader, AStopIsNoMissingTable)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "voicemail.db");
        createVoicemailSchema(writer, VoicemailSchema::Ios9);
        writer.insert("voicemail", {{"date", std::int64_t {1600000000}}});
        writer.commit();
    }
    // A stop raised before the read must report result::Stopped rather than the SqlFailed a
    // missing table gives, and it must leave no records.
    ReadStop stop;
    stop.stop();
    const ReadScope scope(&stop);
    EXPECT_EQ(readAll(folder / "voicemail.db", result::Stopped), std::vector<std::string> {});
}

} // namespace
} // namespace lumidex
