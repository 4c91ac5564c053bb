/*
 * Carves deleted rows out of four kinds of backup database and merges them into the records the
 * live readers already built. Each add function opens its database, picks the table layout it
 * finds, carves that table's rows (with a helper table where one exists), turns each row into a
 * record dated like the live ones, and drops rows that lack text or date or that repeat a content
 * key. The content keys of the live records fill one set that also catches repeats among the
 * carved rows. Found records are gathered per conversation or list and merged in by date text once
 * all rows are read.
 */
#include "records/DeletedRecords.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CarvedTables.h"
#include "records/DateText.h"
#include "records/NoteText.h"
#include "records/TypedStreamText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <unordered_set>

namespace lumidex {

namespace {

using sqlitepages::CarvedRow;

// The handle of a deleted message whose address neither the live nor a deleted handle row holds.

// Raw message dates longer than this many digits are nanoseconds, as the message reader counts.
constexpr std::size_t longestSecondsDate = 14;

// Two upper-case hex digits per byte, high nibble first: the byte 0x3A becomes "3A", so the result
// is always twice the input's length.
std::string hexOf(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        hex += digits[static_cast<unsigned char>(byte) >> 4];
        hex += digits[static_cast<unsigned char>(byte) & 0x0F];
    }
    return hex;
}

// An integer column with more than longestSecondsDate characters (a minus sign counts) is taken as
// nanoseconds and cut to whole seconds: 600000000000000000 has 18 digits and gives 600000000.
// Shorter integers pass as they are, and any other value is read by numberAt.
std::optional<double> messageSeconds(const CarvedRow& row, int column)
{
    const sqlitepages::Value* value = valueAt(row, column);
    if (value && value->type == sqlitepages::Value::Type::Integer) {
        if (std::to_string(value->integer).size() > longestSecondsDate) {
            return static_cast<double>(value->integer / 1000000000);
        }
        return static_cast<double>(value->integer);
    }
    return numberAt(row, column);
}

// iOS 5 keeps a text message's party in address, its direction in bit 0 of flags and its date in
// Unix seconds, and an iMessage's (is_madrid 1) in madrid_handle, bit 0x8000 of madrid_flags and
// seconds since 2001, as the live reader reads them (records/OldMessageTable.h).
bool isMadridRow(const CarvedRow& row, const CarvedTable& table)
{
    // Only a value of exactly 1 marks an iMessage row; when numberAt gives no number the row is
    // read as a text message.
    const std::optional<double> madrid = numberAt(row, table.column("is_madrid"));
    return madrid && *madrid == 1;
}

// Text-message dates count from 1970, so the Apple offset is taken off to put them on the 2001
// count of the iMessage rows: 1300000000 becomes 321692800. A missing date stays missing.
std::optional<double> addressedMessageSeconds(const CarvedRow& row, const CarvedTable& table)
{
    std::optional<double> date = numberAt(row, table.column("date"));
    if (date && !isMadridRow(row, table)) {
        *date -= static_cast<double>(appleEpochOffsetSeconds);
    }
    return date;
}

// Whether a flags word holds `bit`; a value that is no whole 64-bit number holds none.
bool hasBit(std::optional<double> flags, std::int64_t bit)
{
    // The bound keeps the cast inside the 64-bit range, whose limit is about 9.22e18; a fractional
    // value is cut toward zero before the bit is tested.
    return flags && std::abs(*flags) < 9.0e18 && (static_cast<std::int64_t>(*flags) & bit) != 0;
}

std::int32_t addressedSent(const CarvedRow& row, const CarvedTable& table)
{
    const bool madrid = isMadridRow(row, table);
    // An iMessage reads bit 0x8000 of madrid_flags, a text message bit 0 of flags; a missing flags
    // word counts as received.
    return hasBit(numberAt(row, table.column(madrid ? "madrid_flags" : "flags")), madrid ? 0x8000 : 1) ? 1
                                                                                                       : 0;
}

std::string addressOf(const CarvedRow& row, const CarvedTable& table)
{
    std::string address = textAt(row, table.column("address"));
    // The address column wins; madrid_handle is read only when address is empty, as iMessage rows
    // keep their party there.
    return address.empty() ? textAt(row, table.column("madrid_handle")) : address;
}

std::int32_t integerAt(const CarvedRow& row, int column)
{
    const std::optional<double> number = numberAt(row, column);
    // No number, or one beyond the 32-bit range, gives 0; others are cut toward zero, so 3.9 gives
    // 3.
    return number && std::abs(*number) < 2147483647.0 ? static_cast<std::int32_t>(*number) : 0;
}

// Each part is followed by the 0x1F separator, so ("ab", "c") and ("a", "bc") give different keys:
// "ab\x1Fc\x1F" against "a\x1Fbc\x1F".
std::string contentKey(std::initializer_list<std::string_view> parts)
{
    std::string key;
    for (const std::string_view part : parts) {
        key += part;
        key += '\x1F';
    }
    return key;
}

// Merges `added` (in any order) into `records`, which are in `before` order: one sort and one
// pass however many were found, each added record after the equal ones already there.
template <typename Record, typename Before>
void mergeInOrder(std::vector<Record>& records, std::vector<Record>& added, Before before)
{
    if (added.empty()) {
        return;
    }
    // The stable sort keeps carved rows with the same date in the order they were found.
    std::stable_sort(added.begin(), added.end(), before);
    std::vector<Record> merged;
    merged.reserve(records.size() + added.size());
    // std::merge takes from the first range on ties, so an existing record stays before an added
    // one of equal date; both ranges are moved from, so `records` must already be in `before`
    // order.
    std::merge(std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), before);
    records = std::move(merged);
    // The moved-from entries are cleared, leaving `added` empty for the caller.
    added.clear();
}

template <typename Record>
bool earlier(const Record& left, const Record& right)
{
    // Plain text comparison: the fixed-width date form makes text order the order of time, and
    // empty date text sorts first.
    return left.dateText < right.dateText;
}

std::map<std::int64_t, std::string> liveTexts(BackupDatabase& database, const std::string& statement)
{
    std::map<std::int64_t, std::string> texts;
    // Rows with fewer than two columns or a NULL in either are skipped; the first column is read
    // as an integer by atoll, and emplace keeps the first row of an id that repeats. Returning 0
    // lets exec go on to the next row.
    database.exec(statement, [&texts](int columnCount, char** values, char**) {
        if (columnCount >= 2 && values[0] && values[1]) {
            texts.emplace(std::atoll(values[0]), values[1]);
        }
        return 0;
    });
    return texts;
}

// Which of the two layouts of sms.db's message table the database has: messages joined to a
// handle table by handle_id, or (iOS 5) each message holding its address and a flags word.
struct MessageTables
{
    // Always carved as the first table, so its rows carry table index 0.
    CarvedTable messages;
    std::optional<CarvedTable> handles; // the handle table where messages have handle_id
    bool addressed = false;             // the iOS 5 layout
};

std::optional<MessageTables> messageTables(BackupDatabase& database)
{
    // Columns each layout must have before its table is taken.
    static constexpr std::array<std::string_view, 4> joined {"text", "handle_id", "date", "is_from_me"};
    static constexpr std::array<std::string_view, 4> addressed {"address", "date", "text", "flags"};
    static constexpr std::array<std::string_view, 2> handleColumns {"id", "service"};
    static constexpr std::array<std::string_view, 1> handleId {"id"};
    MessageTables tables;
    // The joined layout is tried first; the handle table is looked for with id and service, then
    // with id alone, and may still be absent.
    if (std::optional<CarvedTable> message = carvedTable(database, "message", joined)) {
        tables.messages = std::move(*message);
        tables.handles = carvedTable(database, "handle", handleColumns);
        if (!tables.handles) {
            tables.handles = carvedTable(database, "handle", handleId);
        }
        return tables;
    }
    // The iOS 5 layout is taken only when the joined columns are missing; neither layout gives no
    // tables at all.
    if (std::optional<CarvedTable> message = carvedTable(database, "message", addressed)) {
        tables.messages = std::move(*message);
        tables.addressed = true;
        return tables;
    }
    return std::nullopt;
}

// The addresses of the handle rows found deleted whose ROWID survived, by that ROWID; the first
// found of each.
std::map<std::int64_t, std::string> carvedHandles(const std::vector<CarvedRow>& rows,
                                                  const CarvedTable& handles)
{
    std::map<std::int64_t, std::string> found;
    const int id = handles.column("id");
    for (const CarvedRow& row : rows) {
        // Index 1 is the handle table, as addDeletedMessages carves it second; rows without a
        // ROWID or with an empty id are passed over.
        if (row.table == 1 && row.rowId) {
            if (std::string address = textAt(row, id); !address.empty()) {
                found.emplace(*row.rowId, std::move(address));
            }
        }
    }
    return found;
}

// The text of a carved message: its text column, else the string of its attributedBody.
std::string carvedMessageText(const CarvedRow& row, const CarvedTable& table)
{
    std::string text = textAt(row, table.column("text"));
    const sqlitepages::Value* body = valueAt(row, table.column("attributedBody"));
    // The attributedBody blob is read only when the text column is empty, and handed over as hex
    // text, the form attributedBodyText takes.
    if (text.empty() && body && body->type == sqlitepages::Value::Type::Blob) {
        text = attributedBodyText(hexOf(body->bytes).c_str());
        // The unreadable marker is cleared so the caller drops the row as having no text.
        if (text == unreadableMessageText) {
            text.clear();
        }
    }
    return text;
}

// The conversation key of each handle that live one-to-one messages carry.
std::map<std::string, std::int32_t> conversationsByHandle(const ConversationMap& conversations)
{
    std::map<std::string, std::int32_t> keys;
    for (const auto& [key, messages] : conversations) {
        for (const MessageRecord& message : messages) {
            // Group messages are left out, so only one-to-one conversations give a handle its key;
            // emplace keeps the first key met for a handle.
            if (!message.isGroup) {
                keys.emplace(message.handle, key);
            }
        }
    }
    return keys;
}

} // namespace

std::int32_t addDeletedMessages(const std::string& messagesDbPath, ConversationMap& conversations)
{
    BackupDatabase database;
    // A database that cannot be opened gives its open code and leaves `conversations` untouched.
    if (const std::int32_t opened = database.open(messagesDbPath); opened != 0) {
        return opened;
    }
    const std::optional<MessageTables> tables = messageTables(database);
    if (!tables) {
        // Neither message layout was found: nothing is carved.
        return endedReading();
    }
    std::map<std::int64_t, std::string> liveHandles;
    if (tables->handles) {
        // The live handle table is read only in the joined layout, the one that has handle_id.
        liveHandles = liveTexts(database, "SELECT ROWID, id FROM handle;");
    }
    // The order of this vector sets the table index of each carved row: 0 for messages, 1 for
    // handles.
    std::vector<CarvedTable> carved {tables->messages};
    if (tables->handles) {
        carved.push_back(*tables->handles);
    }
    std::vector<CarvedRow> rows;
    const std::int32_t carving = carveTables(database, messagesDbPath, carved, rows);
    // With no rows the carving's own code is returned, whether success or an error.
    if (rows.empty()) {
        return carving;
    }
    // Once, before any date of this reading is turned into local date text.
    refreshLocalTimeZone();
    std::unordered_set<std::string> seen;
    std::map<std::string, std::string> contactNames;
    std::int64_t nextKey = 1;
    // nextKey ends one past the largest live conversation key, so new conversations never reuse
    // one; `seen` and the contact names come from the live messages.
    for (const auto& [key, messages] : conversations) {
        nextKey = std::max<std::int64_t>(nextKey, std::int64_t {key} + 1);
        for (const MessageRecord& message : messages) {
            seen.insert(contentKey({message.text, message.dateText, std::to_string(message.isFromMe)}));
            if (!message.isGroup) {
                contactNames.emplace(message.handle, message.contactName);
            }
        }
    }
    const std::map<std::int64_t, std::string> foundHandles =
        tables->handles ? carvedHandles(rows, *tables->handles) : std::map<std::int64_t, std::string> {};
    std::map<std::string, std::int32_t> addressKeys = conversationsByHandle(conversations);
    const CarvedTable& table = tables->messages;
    std::map<std::int32_t, std::vector<MessageRecord>> added;
    for (const CarvedRow& row : rows) {
        // Handle rows only serve the address lookup and give no messages.
        if (row.table != 0) {
            continue;
        }
        MessageRecord message;
        message.text = carvedMessageText(row, table);
        if (tables->addressed) {
            message.dateText = plausibleDateText(addressedMessageSeconds(row, table));
            message.isFromMe = addressedSent(row, table);
        } else {
            message.dateText = plausibleDateText(messageSeconds(row, table.column("date")));
            message.isFromMe = integerAt(row, table.column("is_from_me"));
        }
        // Inserting into `seen` here also drops a carved row equal to one carved before it, not
        // only to a live message.
        if (message.text.empty() || message.dateText.empty() ||
            !seen.insert(contentKey({message.text, message.dateText, std::to_string(message.isFromMe)}))
                 .second) {
            continue;
        }
        message.isDeleted = 1;
        message.deletedSource = deletedSourceOf(row.place);
        // A carved row without a ROWID gets 0.
        message.rowId = row.rowId ? static_cast<std::int32_t>(*row.rowId) : 0;
        if (tables->addressed) {
            message.handle = addressOf(row, table);
            auto key = addressKeys.find(message.handle);
            // An empty address becomes unknownAddress, so all such rows share one conversation.
            if (key == addressKeys.end() && message.handle.empty()) {
                message.handle = unknownAddress;
                key = addressKeys.find(message.handle);
            }
            if (key == addressKeys.end()) {
                // When no 32-bit key is left, a message that needs a new conversation is dropped.
                if (nextKey > std::numeric_limits<std::int32_t>::max()) {
                    continue;
                }
                // The new key is remembered, so later rows of the same address join this
                // conversation.
                key = addressKeys.emplace(message.handle, static_cast<std::int32_t>(nextKey++)).first;
            }
            message.handleId = key->second;
        } else {
            // The address comes from the live handle row of handle_id, else a carved handle row
            // with that ROWID, else unknownAddress.
            message.handleId = integerAt(row, table.column("handle_id"));
            if (const auto live = liveHandles.find(message.handleId); live != liveHandles.end()) {
                message.handle = live->second;
            } else if (const auto found = foundHandles.find(message.handleId); found != foundHandles.end()) {
                message.handle = found->second;
            } else {
                message.handle = unknownAddress;
            }
        }
        // The contact name is taken only where a live one-to-one message of that address carried
        // one.
        if (const auto name = contactNames.find(message.handle); name != contactNames.end()) {
            message.contactName = name->second;
        }
        added[message.handleId].push_back(std::move(message));
    }
    for (auto& [key, messages] : added) {
        // operator[] makes an empty conversation for a key with no live messages before merging
        // into it.
        mergeInOrder(conversations[key], messages, earlier<MessageRecord>);
    }
    // The carving code is returned even though records were added.
    return carving;
}

std::int32_t addDeletedCalls(const std::string& callDbPath, std::vector<CallRecord>& calls)
{
    BackupDatabase database;
    if (const std::int32_t opened = database.open(callDbPath); opened != 0) {
        return opened;
    }
    static constexpr std::array<std::string_view, 4> recordColumns {"ZADDRESS", "ZDATE", "ZDURATION",
                                                                    "ZANSWERED"};
    static constexpr std::array<std::string_view, 3> callColumns {"address", "date", "duration"};
    // ZCALLRECORD is preferred; only it is limited to the CallRecord entity, while the older
    // `call` table is taken whole.
    std::optional<CarvedTable> table = carvedTable(database, "ZCALLRECORD", recordColumns);
    const bool olderTable = !table;
    if (olderTable) {
        table = carvedTable(database, "call", callColumns);
    } else {
        limitToEntity(database, *table, "CallRecord");
    }
    if (!table) {
        return endedReading();
    }
    std::vector<CarvedRow> rows;
    // The single table is index 0, so every carved row is a call.
    const std::int32_t carving = carveTables(database, callDbPath, {*table}, rows);
    if (rows.empty()) {
        return carving;
    }
    refreshLocalTimeZone();
    std::unordered_set<std::string> seen;
    std::map<std::string, std::string> names;
    for (const CallRecord& call : calls) {
        // A call is the same when both address and date text match; the first name seen for an
        // address is kept.
        seen.insert(contentKey({call.address, call.dateText}));
        names.emplace(call.address, call.contactName);
    }
    std::vector<CallRecord> added;
    for (const CarvedRow& row : rows) {
        CallRecord call;
        std::optional<double> date;
        // The older table counts its dates from 1970, so the Apple offset is taken off, as for iOS
        // 5 messages.
        if (olderTable) {
            call.address = textAt(row, table->column("address"));
            date = numberAt(row, table->column("date"));
            if (date) {
                *date -= static_cast<double>(appleEpochOffsetSeconds);
            }
        } else {
            call.address = textAt(row, table->column("ZADDRESS"));
            date = numberAt(row, table->column("ZDATE"));
        }
        call.dateText = plausibleDateText(date);
        if (call.address.empty() || call.dateText.empty() ||
            !seen.insert(contentKey({call.address, call.dateText})).second) {
            continue;
        }
        const std::optional<double> duration =
            numberAt(row, table->column(olderTable ? "duration" : "ZDURATION"));
        // Durations from 0 to 31 days (2678400 seconds) are kept, cut to whole seconds; negative,
        // larger or missing ones become unknownDuration.
        call.duration = duration && *duration >= 0 && *duration <= 31 * 86400.0
            ? static_cast<std::int32_t>(*duration)
            : unknownDuration;
        if (olderTable) {
            // The older table keeps no answered column, so a call that lasted is taken as
            // answered.
            call.answered = call.duration > 0 ? 1 : 0;
            // flags is not among the required columns; without a number the direction keeps its
            // default.
            if (const std::optional<double> flags = numberAt(row, table->column("flags"))) {
                call.direction = hasBit(flags, 1) ? CallDirection::Outgoing : CallDirection::Incoming;
            }
        } else {
            call.answered = integerAt(row, table->column("ZANSWERED"));
            // Only a ZORIGINATED value of exactly 1 marks an outgoing call.
            if (const std::optional<double> originated = numberAt(row, table->column("ZORIGINATED"))) {
                call.direction = *originated == 1 ? CallDirection::Outgoing : CallDirection::Incoming;
            }
        }
        call.isDeleted = 1;
        call.deletedSource = deletedSourceOf(row.place);
        if (const auto name = names.find(call.address); name != names.end()) {
            call.contactName = name->second;
        }
        added.push_back(std::move(call));
    }
    // Calls stay oldest first.
    mergeInOrder(calls, added, earlier<CallRecord>);
    return carving;
}

std::int32_t addDeletedNotes(const std::string& notesDbPath, std::vector<NoteRecord>& notes)
{
    BackupDatabase database;
    if (const std::int32_t opened = database.open(notesDbPath); opened != 0) {
        return opened;
    }
    static constexpr std::array<std::string_view, 2> storeColumns {"ZTITLE1", "ZSNIPPET"};
    static constexpr std::array<std::string_view, 2> olderColumns {"ZTITLE", "ZCREATIONDATE"};
    static constexpr std::array<std::string_view, 2> bodyColumns {"ZOWNER", "ZCONTENT"};
    std::vector<CarvedTable> tables;
    // One table holds the note store's notes, folders, accounts and attachments.
    if (std::optional<CarvedTable> store = carvedTable(database, "ZICCLOUDSYNCINGOBJECT", storeColumns)) {
        limitToEntity(database, *store, "ICNote");
        tables.push_back(std::move(*store));
    } else if (std::optional<CarvedTable> older = carvedTable(database, "ZNOTE", olderColumns)) {
        limitToEntity(database, *older, "Note");
        tables.push_back(std::move(*older));
        if (std::optional<CarvedTable> bodies = carvedTable(database, "ZNOTEBODY", bodyColumns)) {
            limitToEntity(database, *bodies, "NoteBody");
            tables.push_back(std::move(*bodies));
        }
    }
    if (tables.empty()) {
        return endedReading();
    }
    std::vector<CarvedRow> rows;
    const std::int32_t carving = carveTables(database, notesDbPath, tables, rows);
    if (rows.empty()) {
        return carving;
    }
    refreshLocalTimeZone();
    const CarvedTable& table = tables.front();
    // The layout is known again by the first table's name, as both layouts share the `tables`
    // vector.
    const bool olderStore = table.shape.name == "ZNOTE";
    std::map<std::int64_t, std::string> bodies;
    for (const CarvedRow& row : rows) {
        // Only the older store carves a second table; a body is keyed by its ZOWNER, and the first
        // body of each owner is kept.
        if (row.table == 1) {
            bodies.emplace(integerAt(row, tables[1].column("ZOWNER")),
                           textAt(row, tables[1].column("ZCONTENT")));
        }
    }
    std::unordered_set<std::string> seen;
    for (const NoteRecord& note : notes) {
        // Notes repeat when their title and date text match.
        seen.insert(contentKey({note.title, note.dateText}));
    }
    std::vector<NoteRecord> added;
    for (const CarvedRow& row : rows) {
        if (row.table != 0) {
            continue;
        }
        NoteRecord note;
        std::optional<double> date;
        if (olderStore) {
            note.title = cleanNoteText(textAt(row, table.column("ZTITLE")));
            date = numberAt(row, table.column("ZCREATIONDATE"));
            // A carved note finds its body through its own ROWID as the ZOWNER of a body row; a
            // note without a ROWID has no body.
            if (const auto body = row.rowId ? bodies.find(*row.rowId) : bodies.end(); body != bodies.end()) {
                note.body = cleanNoteText(body->second);
            }
        } else {
            note.title = cleanNoteText(textAt(row, table.column("ZTITLE1")));
            note.body = cleanNoteText(textAt(row, table.column("ZSNIPPET")));
            // The first creation-date column that holds a number is used.
            for (const char* column : {"ZCREATIONDATE3", "ZCREATIONDATE1", "ZCREATIONDATE"}) {
                if ((date = numberAt(row, table.column(column)))) {
                    break;
                }
            }
        }
        note.dateText = plausibleDateText(date);
        // A note with a title or a body is kept; one with neither, or without a date, is dropped.
        if ((note.title.empty() && note.body.empty()) || note.dateText.empty() ||
            !seen.insert(contentKey({note.title, note.dateText})).second) {
            continue;
        }
        note.isDeleted = 1;
        note.deletedSource = deletedSourceOf(row.place);
        added.push_back(std::move(note));
    }
    // Notes stay newest first; a carved note goes after live notes of the same date.
    mergeInOrder(notes, added, [](const NoteRecord& left, const NoteRecord& right) {
        return left.dateText > right.dateText;
    });
    return carving;
}

std::int32_t addDeletedWhatsAppMessages(const std::string& chatStoragePath, WhatsAppChatMap& chats)
{
    BackupDatabase database;
    if (const std::int32_t opened = database.open(chatStoragePath); opened != 0) {
        return opened;
    }
    static constexpr std::array<std::string_view, 4> required {"ZISFROMME", "ZCHATSESSION", "ZMESSAGEDATE",
                                                               "ZTEXT"};
    // Without these columns no WhatsApp messages are carved.
    std::optional<CarvedTable> table = carvedTable(database, "ZWAMESSAGE", required);
    if (!table) {
        return endedReading();
    }
    limitToEntity(database, *table, "WAMessage");
    // Partner names and contact JIDs of the live chat sessions, each keyed by Z_PK.
    const std::map<std::int64_t, std::string> partners =
        liveTexts(database, "SELECT Z_PK, ZPARTNERNAME FROM ZWACHATSESSION;");
    const std::map<std::int64_t, std::string> jids =
        liveTexts(database, "SELECT Z_PK, ZCONTACTJID FROM ZWACHATSESSION;");
    std::vector<CarvedRow> rows;
    const std::int32_t carving = carveTables(database, chatStoragePath, {*table}, rows);
    if (rows.empty()) {
        return carving;
    }
    refreshLocalTimeZone();
    std::unordered_set<std::string> seen;
    // The chat session is part of the key, so the same text at the same moment in two chats counts
    // twice.
    for (const auto& [session, messages] : chats) {
        for (const WhatsAppMessage& message : messages) {
            seen.insert(contentKey({message.text, message.dateText, std::to_string(message.chatSession)}));
        }
    }
    std::map<std::int32_t, std::vector<WhatsAppMessage>> added;
    for (const CarvedRow& row : rows) {
        WhatsAppMessage message;
        message.text = textAt(row, table->column("ZTEXT"));
        message.dateText = plausibleDateText(numberAt(row, table->column("ZMESSAGEDATE")));
        message.chatSession = integerAt(row, table->column("ZCHATSESSION"));
        if (message.text.empty() || message.dateText.empty() ||
            !seen.insert(contentKey({message.text, message.dateText, std::to_string(message.chatSession)}))
                 .second) {
            continue;
        }
        message.isDeleted = 1;
        message.deletedSource = deletedSourceOf(row.place);
        // A carved row without a ROWID gets pk 0.
        message.pk = row.rowId ? static_cast<std::int32_t>(*row.rowId) : 0;
        message.isFromMe = integerAt(row, table->column("ZISFROMME"));
        message.pushName = textAt(row, table->column("ZPUSHNAME"));
        const auto live = chats.find(message.chatSession);
        // operator[] makes the session's vector here; the reference stays valid while the map
        // grows, and the push_back below fills the same vector.
        const std::vector<WhatsAppMessage>& found = added[message.chatSession];
        // Chat names come from the chat's live messages, else from a message already carved for
        // it, else from its live ZWACHATSESSION row; otherwise the chat is left unset.
        if (live != chats.end() && !live->second.empty()) {
            message.chat = live->second.front().chat;
        } else if (!found.empty()) {
            message.chat = found.front().chat;
        } else if (const auto partner = partners.find(message.chatSession); partner != partners.end()) {
            const auto jid = jids.find(message.chatSession);
            const std::string contactJid = jid != jids.end() ? jid->second : std::string();
            message.chat = std::make_shared<const WhatsAppChatNames>(
                WhatsAppChatNames {partner->second, contactJid, partner->second});
        }
        // Own messages are sent by "Me" and keep no push name; others take the partner name, else
        // the push name.
        if (message.isFromMe) {
            message.senderName = "Me";
            message.pushName.clear();
        } else {
            message.senderName = message.partnerName().empty() ? message.pushName : message.partnerName();
        }
        added[message.chatSession].push_back(std::move(message));
    }
    for (auto& [session, messages] : added) {
        // operator[] makes an empty chat for a session with no live messages before merging into
        // it.
        mergeInOrder(chats[session], messages, earlier<WhatsAppMessage>);
    }
    return carving;
}

} // namespace lumidex
