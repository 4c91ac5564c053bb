// Older store columns: 0 ZCREATIONDATE (converted here, local time), 1 ZTITLE, 2 ZCONTENT.
// Newer store columns: 0 ZTITLE1, 1 ZSNIPPET, 2 UTC creation date text (made local here), then
// either 3 an ordering date only (the plain statement) or 3 hex(ZDATA), 4 the locked mark, 5 the
// deleted mark, 6 whether the row has note data, 7 the folder's name (the extended one, see
// NoteStoreStatement.h).
#include "records/NoteReader.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/NoteBody.h"
#include "records/NoteStoreStatement.h"
#include "records/NoteText.h"
#include "records/ReaderStatements.h"
#include "records/TextOrder.h"

#include <optional>

namespace lumidex {

namespace {

enum class NoteStore
{
    Older,
    Newer,
    NewerExtended
};

// Stores a note that has a title or a body, cleaned of HTML remnants as stored; a body that is
// plain text (the full text, the lock) stays as it is.
void keepNote(NoteRecord& note, bool bodyIsStoredMarkup, std::vector<NoteRecord>& notes)
{
    if (!note.title.empty() || !note.body.empty()) {
        if (bodyIsStoredMarkup) {
            cleanNoteTextInPlace(note.body);
        }
        cleanNoteTextInPlace(note.title);
        notes.push_back(std::move(note));
    }
}

void appendOlderRow(std::vector<NoteRecord>& notes, int columnCount, char** values)
{
    NoteRecord note;
    if (columnCount > 0 && values[0]) {
        note.dateText = localDateTextOfColumn(values[0]);
    }
    if (columnCount > 1) {
        note.title = columnText(values[1]);
    }
    if (columnCount > 2) {
        note.body = columnText(values[2]);
    }
    keepNote(note, true, notes);
}

// A locked note shows the lock instead of its body; the full text, plain as typed, replaces the
// snippet where it can be read (and the snippet is then never converted).
void appendNewerRow(NoteStore store, NoteBodyDecoder& bodies, std::vector<NoteRecord>& notes, int columnCount,
                    char** values)
{
    const auto column = [columnCount, values](int index) {
        return index < columnCount ? values[index] : nullptr;
    };
    NoteRecord note;
    note.title = columnText(column(0));
    const char* snippet = column(1);
    note.dateText = localDateTextOfSqlColumn(column(2));
    bool bodyIsStoredMarkup = true;
    if (store == NoteStore::NewerExtended) {
        const bool hasSnippet = snippet && *snippet != '\0';
        const bool noteRow = !note.title.empty() || hasSnippet || columnInteger(column(6)) == 1;
        if (columnInteger(column(4)) == 1 && noteRow) {
            note.body = std::string(lockedNoteBody);
            bodyIsStoredMarkup = false;
        } else if (const char* data = column(3)) {
            if (std::optional<std::string> text = bodies.textOfHexBody(data)) {
                note.body = std::move(*text);
                bodyIsStoredMarkup = false;
            }
        }
        note.isDeleted = columnInteger(column(5)) == 1 ? 1 : 0;
        note.folder = columnText(column(7));
    }
    if (bodyIsStoredMarkup) {
        note.body = columnText(snippet);
    }
    keepNote(note, bodyIsStoredMarkup, notes);
}

int appendNoteRow(NoteStore store, NoteBodyDecoder& bodies, std::vector<NoteRecord>& notes, int columnCount,
                  char** values)
{
    if (store == NoteStore::Older) {
        appendOlderRow(notes, columnCount, values);
    } else {
        appendNewerRow(store, bodies, notes, columnCount, values);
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
    refreshLocalTimeZone();
    std::string statement = statements::notes;
    if (store != NoteStore::Older) {
        NoteStoreStatement chosen = noteStoreStatement(database);
        statement = std::move(chosen.text);
        store = chosen.extended ? NoteStore::NewerExtended : NoteStore::Newer;
    }
    std::vector<NoteRecord> stored;
    NoteBodyDecoder bodies;
    const std::int32_t queried = statementResult(
        database.exec(statement, [store, &bodies, &stored](int columnCount, char** values, char**) {
            return appendNoteRow(store, bodies, stored, columnCount, values);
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
