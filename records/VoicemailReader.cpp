// The voicemail reader. One statement: 0 ROWID, 1 date, 2 sender, 3 callback_num, 4 duration,
// 5 trashed_date, 6 flags, with NULL for each column the table lacks.
#include "records/VoicemailReader.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CarvedTables.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/Records.h"
#include "records/StoredValues.h"
#include "records/TableColumns.h"

namespace lumidex {

namespace {

// A voicemail box keeps messages of a few minutes; a longer stored length is damage.
constexpr double longestVoicemailSeconds = 24.0 * 3600;

// The flag that a deleted voicemail carries.
constexpr std::int64_t deletedFlag = 8;

enum VoicemailColumn
{
    rowIdColumn,
    dateColumn,
    senderColumn,
    callbackColumn,
    durationColumn,
    trashedDateColumn,
    flagsColumn,
    voicemailColumnCount
};

std::string voicemailStatement(const TableColumns& voicemail)
{
    return "SELECT ROWID, " + voicemail.orNull("date") + ", " + voicemail.orNull("sender") + ", " +
        voicemail.orNull("callback_num") + ", " + voicemail.orNull("duration") + ", " +
        voicemail.orNull("trashed_date") + ", " + voicemail.orNull("flags") + " FROM voicemail ORDER BY " +
        (voicemail.has("date") ? "date, " : "") + "ROWID;";
}

int appendVoicemailRow(std::vector<VoicemailRecord>& voicemails, int columnCount, char** values)
{
    if (columnCount < voicemailColumnCount || !values[rowIdColumn]) {
        return 0;
    }
    VoicemailRecord voicemail;
    voicemail.rowId = columnInteger64(values[rowIdColumn]);
    voicemail.dateText = localDateTextOfUnixSeconds(values[dateColumn]);
    voicemail.sender = columnText(values[senderColumn]);
    voicemail.callbackNumber = columnText(values[callbackColumn]);
    voicemail.duration = storedDuration(values[durationColumn], longestVoicemailSeconds);
    voicemail.flags = columnInteger64(values[flagsColumn]);
    const std::optional<double> trashed = storedNumber(values[trashedDateColumn]);
    if (trashed && *trashed != 0) {
        voicemail.trashedDateText = localDateTextOfAppleSeconds(values[trashedDateColumn]);
    }
    if ((trashed && *trashed != 0) || (voicemail.flags & deletedFlag) != 0) {
        voicemail.isDeleted = 1;
        voicemail.deletedSource = DeletedSource::Trash;
    }
    voicemail.audioFileName = std::to_string(voicemail.rowId) + ".amr";
    voicemails.push_back(std::move(voicemail));
    return 0;
}

} // namespace

std::int32_t readVoicemails(const std::string& path, std::vector<VoicemailRecord>& voicemails)
{
    voicemails.clear();
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    refreshLocalTimeZone();
    const TableColumns voicemail(database, "voicemail");
    if (!voicemail.tableExists()) {
        const std::int32_t ended = endedReading();
        return ended != result::Success ? ended : result::SqlFailed;
    }
    return statementResult(
        database.exec(voicemailStatement(voicemail), [&voicemails](int columnCount, char** values, char**) {
            return appendVoicemailRow(voicemails, columnCount, values);
        }));
}

} // namespace lumidex
