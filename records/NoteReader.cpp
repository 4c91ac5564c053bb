// Older store columns: 0 ZCREATIONDATE (converted here, local time), 1 ZTITLE, 2 ZCONTENT.
// Newer store columns: 0 ZTITLE1, 1 ZSNIPPET, 2 UTC creation date text, 3 ordering date only.
#include "records/NoteReader.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/NoteText.h"
#include "records/ReaderStatements.h"
#include "records/TextOrder.h"

namespace lumidex {

namespace {

enum class NoteStore
{
    Older,
    Newer
};

int appendNoteRow(NoteStore store, std::vector<NoteRecord>& notes, int columnCount, char** values)
{
    NoteRecord note;
    for (int column = 0; column < columnCount; ++column) {
        const char* value = values[column];
        if (!value) {
            continue;
        }
        if (store == NoteStore::Older) {
            switch (column) {
            case 0:
                note.dateText = localDateTextOfColumn(value);
                break;
            case 1:
                note.title = columnText(value);
                break;
            case 2:
                note.body = columnText(value);
                break;
            default:
                break;
            }
        } else {
            switch (column) {
            case 0:
                note.title = columnText(value);
                break;
            case 1:
                note.body = columnText(value);
                break;
            case 2:
                note.dateText = dateTextOfSqlColumn(value);
                break;
            default:
                break;
            }
        }
    }
    if (!note.title.empty() || !note.body.empty()) {
        note.body = cleanNoteText(note.body);
        note.title = cleanNoteText(note.title);
        notes.push_back(std::move(note));
    }
    return 0;
}

void sortNewestFirst(std::vector<NoteRecord>& notes)
{
    sortIgnoringCase(
        notes, [](const NoteRecord& note) -> std::string_view { return note.dateText; }, true);
}

// Runs the store's statement and replaces `notes` with the sorted notes, unless the open failed
// or the statement failed before delivering any note. Returns the open code, 1006, 2 for a stop,
// 1007 for a reached read limit, or 0.
std::int32_t readStore(NoteStore store, const std::string& path, std::vector<NoteRecord>& notes)
{
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    if (store == NoteStore::Older) {
        refreshLocalTimeZone();
    }
    std::vector<NoteRecord> stored;
    const std::int32_t queried =
        statementResult(database.exec(store == NoteStore::Older ? statements::notes : statements::noteStore,
                                      [store, &stored](int columnCount, char** values, char**) {
                                          return appendNoteRow(store, stored, columnCount, values);
                                      }));
    database.close();
    if (queried != 0 && stored.empty()) {
        return queried;
    }
    notes = std::move(stored);
    sortNewestFirst(notes);
    return queried;
}

} // namespace

std::int32_t readNotes(const std::string& notesDbPath, std::vector<NoteRecord>& notes)
{
    return readStore(NoteStore::Older, notesDbPath, notes);
}

std::int32_t readNoteStore(const std::string& noteStorePath, std::vector<NoteRecord>& notes)
{
    const std::int32_t result = readStore(NoteStore::Newer, noteStorePath, notes);
    if (result != result::Success) {
        sortNewestFirst(notes); // what the caller passed in is sorted too
    }
    return result;
}

} // namespace lumidex
