// Two small aggregate statements: the largest ROWID and the row count of message, and the
// sequence SQLite keeps for the table. No ROWID is listed, so a table of millions costs one scan.
#include "records/MissingMessages.h"

#include "records/BackupDatabase.h"
#include "records/ColumnValues.h"

#include <algorithm>
#include <unordered_set>

namespace lumidex {

namespace {

constexpr const char* highestAndCount = "SELECT max(ROWID), count(*) FROM message WHERE ROWID >= 1;";
constexpr const char* messageSequence = "SELECT max(seq) FROM sqlite_sequence WHERE name = 'message';";

} // namespace

std::int32_t readMessageRowIdGaps(const std::string& path, MessageRowIdGaps& gaps)
{
    gaps = {};
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    std::int64_t highest = 0;
    std::int64_t rows = 0;
    if (const std::int32_t counted = database.exec(highestAndCount,
                                                   [&](int columnCount, char** values, char**) {
                                                       if (columnCount >= 2) {
                                                           highest =
                                                               values[0] ? columnInteger64(values[0]) : 0;
                                                           rows = values[1] ? columnInteger64(values[1]) : 0;
                                                       }
                                                       return 0;
                                                   });
        counted != 0) {
        return statementResult(counted);
    }
    // Without sqlite_sequence (no AUTOINCREMENT) the largest live ROWID is all there is to go by.
    database.exec(messageSequence, [&highest](int columnCount, char** values, char**) {
        if (columnCount >= 1 && values[0]) {
            highest = std::max(highest, columnInteger64(values[0]));
        }
        return 0;
    });
    gaps.highest = highest;
    gaps.missing = std::max<std::int64_t>(highest - rows, 0);
    return 0;
}

DeletedMessageCount countDeletedMessages(const MessageRowIdGaps& gaps, const ConversationMap& conversations)
{
    // The messages found outside the table are few next to those in it: they are gathered first,
    // and only they are looked for among the others.
    std::unordered_set<std::int32_t> recovered;
    std::int64_t withoutRowId = 0;
    const auto foundOutside = [](const MessageRecord& message) {
        return message.isDeleted != 0 && message.deletedSource != DeletedSource::RecentlyDeleted &&
            message.deletedSource != DeletedSource::None;
    };
    for (const auto& [key, messages] : conversations) {
        for (const MessageRecord& message : messages) {
            if (!foundOutside(message)) {
                continue;
            }
            if (message.rowId == 0) {
                ++withoutRowId;
            } else if (message.rowId >= 1 && message.rowId <= gaps.highest) {
                recovered.insert(message.rowId);
            }
        }
    }
    // An older copy of a message that is still in the table fills no gap.
    for (const auto& [key, messages] : conversations) {
        for (const MessageRecord& message : messages) {
            if (recovered.empty()) {
                break;
            }
            if (!foundOutside(message)) {
                recovered.erase(message.rowId);
            }
        }
    }
    DeletedMessageCount count;
    count.deleted = std::max<std::int64_t>(gaps.missing, 0);
    count.recovered = std::min(static_cast<std::int64_t>(recovered.size()) + withoutRowId, count.deleted);
    return count;
}

} // namespace lumidex
