// The Voice Memos reader. One statement: 0 ZDATE, 1 the title, 2 the length, 3 ZPATH,
// 4 ZEVICTIONDATE, with NULL for each column the table lacks.
#include "records/VoiceMemoReader.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CarvedTables.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/Records.h"
#include "records/StoredValues.h"
#include "records/TableColumns.h"

#include <optional>

namespace lumidex {

namespace {

// A memo can run for hours; one beyond a month is damage.
constexpr double longestMemoSeconds = 31.0 * 24 * 3600;

// No real recording path comes near this.
constexpr std::size_t longestRecordingPath = 1024;

enum MemoColumn
{
    dateColumn,
    titleColumn,
    durationColumn,
    pathColumn,
    evictionDateColumn,
    memoColumnCount
};

std::string titleExpression(const TableColumns& recording)
{
    const std::string label = recording.orNull("ZCUSTOMLABEL");
    if (!recording.has("ZENCRYPTEDTITLE")) {
        return label;
    }
    // Where the title is truly encrypted it is a blob, which is no title.
    return "CASE WHEN typeof(ZENCRYPTEDTITLE) = 'text' AND ZENCRYPTEDTITLE <> '' THEN ZENCRYPTEDTITLE ELSE " +
        label + " END";
}

std::string durationExpression(const TableColumns& recording)
{
    if (recording.has("ZDURATION") && recording.has("ZLOCALDURATION")) {
        return "COALESCE(ZDURATION, ZLOCALDURATION)";
    }
    return recording.has("ZDURATION") ? "ZDURATION" : recording.orNull("ZLOCALDURATION");
}

std::string memoStatement(const TableColumns& recording, std::string_view table)
{
    return "SELECT " + recording.orNull("ZDATE") + ", " + titleExpression(recording) + ", " +
        durationExpression(recording) + ", " + recording.orNull("ZPATH") + ", " +
        recording.orNull("ZEVICTIONDATE") + " FROM " + std::string(table) +
        (recording.has("ZDATE") ? " ORDER BY ZDATE;" : ";");
}

int appendMemoRow(std::vector<VoiceMemoRecord>& memos, int columnCount, char** values)
{
    if (columnCount < memoColumnCount) {
        return 0;
    }
    VoiceMemoRecord memo;
    memo.title = columnText(values[titleColumn]);
    memo.fileName = values[pathColumn] ? safeRecordingPath(values[pathColumn]) : std::string();
    if (memo.title.empty() && memo.fileName.empty()) {
        return 0;
    }
    memo.dateText = localDateTextOfAppleSeconds(values[dateColumn]);
    memo.duration = storedDuration(values[durationColumn], longestMemoSeconds);
    const std::optional<double> evicted = storedNumber(values[evictionDateColumn]);
    if (evicted && *evicted != 0) {
        memo.isDeleted = 1;
        memo.deletedSource = DeletedSource::RecentlyDeleted;
        memo.deletedDateText = localDateTextOfAppleSeconds(values[evictionDateColumn]);
    }
    memos.push_back(std::move(memo));
    return 0;
}

// The part of an absolute path below its last "Recordings" folder; nothing without one.
std::optional<std::string_view> belowRecordingsFolder(std::string_view path)
{
    constexpr std::string_view folder = "/Recordings/";
    const std::size_t found = path.rfind(folder);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    return path.substr(found + folder.size());
}

} // namespace

std::string safeRecordingPath(std::string_view stored)
{
    if (stored.size() > longestRecordingPath) {
        return {};
    }
    constexpr std::string_view fileUrl = "file://";
    if (stored.starts_with(fileUrl)) {
        stored.remove_prefix(fileUrl.size());
        if (!stored.starts_with('/')) {
            return {};
        }
    }
    if (stored.starts_with('/')) {
        const std::optional<std::string_view> below = belowRecordingsFolder(stored);
        if (!below) {
            return {};
        }
        stored = *below;
    }
    std::string path;
    while (!stored.empty()) {
        const std::size_t slash = stored.find('/');
        const std::string_view part = stored.substr(0, slash);
        stored = slash == std::string_view::npos ? std::string_view() : stored.substr(slash + 1);
        if (part.empty()) {
            continue;
        }
        if (part == "." || part == "..") {
            return {};
        }
        for (const char character : part) {
            if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f || character == '\\') {
                return {};
            }
        }
        if (!path.empty()) {
            path += '/';
        }
        path += part;
    }
    return columnText(path.c_str());
}

std::int32_t readVoiceMemos(const std::string& path, std::vector<VoiceMemoRecord>& memos)
{
    memos.clear();
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    refreshLocalTimeZone();
    std::string_view table = "ZCLOUDRECORDING";
    TableColumns recording(database, table);
    if (!recording.tableExists()) {
        table = "ZRECORDING";
        recording = TableColumns(database, table);
    }
    if (!recording.tableExists()) {
        const std::int32_t ended = endedReading();
        return ended != result::Success ? ended : result::SqlFailed;
    }
    return statementResult(
        database.exec(memoStatement(recording, table), [&memos](int columnCount, char** values, char**) {
            return appendMemoRow(memos, columnCount, values);
        }));
}

} // namespace lumidex
