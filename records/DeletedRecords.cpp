#include "records/DeletedRecords.h"

#include "records/BackupDatabase.h"
#include "records/CarvedTables.h"
#include "records/DateText.h"
#include "records/NoteText.h"
#include "records/TypedStreamText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_set>

namespace lumidex {

namespace {

using sqlitepages::CarvedRow;

// Raw message dates longer than this many digits are nanoseconds, as the message reader counts.
constexpr std::size_t longestSecondsDate = 14;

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

std::int32_t integerAt(const CarvedRow& row, int column)
{
    const std::optional<double> number = numberAt(row, column);
    return number && std::abs(*number) < 2147483647.0 ? static_cast<std::int32_t>(*number) : 0;
}

std::string contentKey(std::initializer_list<std::string_view> parts)
{
    std::string key;
    for (const std::string_view part : parts) {
        key += part;
        key += '\x1F';
    }
    return key;
}

// Puts `record` before the first element that `before` orders after it.
template <typename Record, typename Before>
void insertInOrder(std::vector<Record>& records, Record record, Before before)
{
    const auto at = std::upper_bound(records.begin(), records.end(), record, before);
    records.insert(at, std::move(record));
}

std::map<std::int64_t, std::string> liveTexts(BackupDatabase& database, const std::string& statement)
{
    std::map<std::int64_t, std::string> texts;
    database.exec(statement, [&texts](int columnCount, char** values, char**) {
        if (columnCount >= 2 && values[0] && values[1]) {
            texts.emplace(std::atoll(values[0]), values[1]);
        }
        return 0;
    });
    return texts;
}

} // namespace

void addDeletedMessages(const std::string& messagesDbPath, ConversationMap& conversations)
{
    BackupDatabase database;
    if (database.open(messagesDbPath) != 0) {
        return;
    }
    static constexpr std::array<std::string_view, 4> required {"text", "handle_id", "date", "is_from_me"};
    const std::optional<CarvedTable> table = carvedTable(database, "message", required);
    if (!table) {
        return;
    }
    const std::map<std::int64_t, std::string> handles = liveTexts(database, "SELECT ROWID, id FROM handle;");
    database.close();
    const std::vector<CarvedRow> rows = carveTables(messagesDbPath, {*table});
    if (rows.empty()) {
        return;
    }
    refreshLocalTimeZone();
    std::unordered_set<std::string> seen;
    for (const auto& [handleId, messages] : conversations) {
        for (const MessageRecord& message : messages) {
            seen.insert(contentKey({message.text, message.dateText, std::to_string(message.isFromMe)}));
        }
    }
    const int text = table->column("text");
    const int body = table->column("attributedBody");
    for (const CarvedRow& row : rows) {
        MessageRecord message;
        message.text = textAt(row, text);
        if (message.text.empty() && valueAt(row, body) &&
            valueAt(row, body)->type == sqlitepages::Value::Type::Blob) {
            message.text = attributedBodyText(hexOf(valueAt(row, body)->bytes).c_str());
            if (message.text == unreadableMessageText) {
                message.text.clear();
            }
        }
        message.dateText = plausibleDateText(messageSeconds(row, table->column("date")));
        message.isFromMe = integerAt(row, table->column("is_from_me"));
        if (message.text.empty() || message.dateText.empty() ||
            !seen.insert(contentKey({message.text, message.dateText, std::to_string(message.isFromMe)}))
                 .second) {
            continue;
        }
        message.isDeleted = 1;
        message.deletedSource = deletedSourceOf(row.place);
        message.rowId = row.rowId ? static_cast<std::int32_t>(*row.rowId) : 0;
        message.handleId = integerAt(row, table->column("handle_id"));
        if (const auto handle = handles.find(message.handleId); handle != handles.end()) {
            message.handle = handle->second;
        }
        std::vector<MessageRecord>& conversation = conversations[message.handleId];
        for (const MessageRecord& live : conversation) {
            if (!live.isGroup && live.handle == message.handle) {
                message.contactName = live.contactName;
                break;
            }
        }
        insertInOrder(conversation, std::move(message),
                      [](const MessageRecord& left, const MessageRecord& right) {
                          return left.dateText < right.dateText;
                      });
    }
}

void addDeletedCalls(const std::string& callDbPath, std::vector<CallRecord>& calls)
{
    BackupDatabase database;
    if (database.open(callDbPath) != 0) {
        return;
    }
    static constexpr std::array<std::string_view, 4> recordColumns {"ZADDRESS", "ZDATE", "ZDURATION",
                                                                    "ZANSWERED"};
    static constexpr std::array<std::string_view, 3> callColumns {"address", "date", "duration"};
    std::optional<CarvedTable> table = carvedTable(database, "ZCALLRECORD", recordColumns);
    const bool olderTable = !table;
    if (olderTable) {
        table = carvedTable(database, "call", callColumns);
    }
    database.close();
    if (!table) {
        return;
    }
    const std::vector<CarvedRow> rows = carveTables(callDbPath, {*table});
    if (rows.empty()) {
        return;
    }
    refreshLocalTimeZone();
    std::unordered_set<std::string> seen;
    std::map<std::string, std::string> names;
    for (const CallRecord& call : calls) {
        seen.insert(contentKey({call.address, call.dateText}));
        names.emplace(call.address, call.contactName);
    }
    for (const CarvedRow& row : rows) {
        CallRecord call;
        std::optional<double> date;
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
        call.duration = duration && *duration >= 0 && *duration <= 31 * 86400.0
            ? static_cast<std::int32_t>(*duration)
            : unknownDuration;
        if (olderTable) {
            call.answered = call.duration > 0 ? 1 : 0;
            if (const std::optional<double> flags = numberAt(row, table->column("flags"))) {
                call.direction = (static_cast<std::int64_t>(*flags) & 1) != 0 ? CallDirection::Outgoing
                                                                              : CallDirection::Incoming;
            }
        } else {
            call.answered = integerAt(row, table->column("ZANSWERED"));
            if (const std::optional<double> originated = numberAt(row, table->column("ZORIGINATED"))) {
                call.direction = *originated == 1 ? CallDirection::Outgoing : CallDirection::Incoming;
            }
        }
        call.isDeleted = 1;
        call.deletedSource = deletedSourceOf(row.place);
        if (const auto name = names.find(call.address); name != names.end()) {
            call.contactName = name->second;
        }
        insertInOrder(calls, std::move(call), [](const CallRecord& left, const CallRecord& right) {
            return left.dateText < right.dateText;
        });
    }
}

void addDeletedNotes(const std::string& notesDbPath, std::vector<NoteRecord>& notes)
{
    BackupDatabase database;
    if (database.open(notesDbPath) != 0) {
        return;
    }
    static constexpr std::array<std::string_view, 2> storeColumns {"ZTITLE1", "ZSNIPPET"};
    static constexpr std::array<std::string_view, 2> olderColumns {"ZTITLE", "ZCREATIONDATE"};
    static constexpr std::array<std::string_view, 2> bodyColumns {"ZOWNER", "ZCONTENT"};
    std::vector<CarvedTable> tables;
    if (std::optional<CarvedTable> store = carvedTable(database, "ZICCLOUDSYNCINGOBJECT", storeColumns)) {
        tables.push_back(std::move(*store));
    } else if (std::optional<CarvedTable> older = carvedTable(database, "ZNOTE", olderColumns)) {
        tables.push_back(std::move(*older));
        if (std::optional<CarvedTable> bodies = carvedTable(database, "ZNOTEBODY", bodyColumns)) {
            tables.push_back(std::move(*bodies));
        }
    }
    database.close();
    const std::vector<CarvedRow> rows = carveTables(notesDbPath, tables);
    if (rows.empty()) {
        return;
    }
    refreshLocalTimeZone();
    const CarvedTable& table = tables.front();
    const bool olderStore = table.shape.name == "ZNOTE";
    std::map<std::int64_t, std::string> bodies;
    for (const CarvedRow& row : rows) {
        if (row.table == 1) {
            bodies.emplace(integerAt(row, tables[1].column("ZOWNER")),
                           textAt(row, tables[1].column("ZCONTENT")));
        }
    }
    std::unordered_set<std::string> seen;
    for (const NoteRecord& note : notes) {
        seen.insert(contentKey({note.title, note.dateText}));
    }
    for (const CarvedRow& row : rows) {
        if (row.table != 0) {
            continue;
        }
        NoteRecord note;
        std::optional<double> date;
        if (olderStore) {
            note.title = cleanNoteText(textAt(row, table.column("ZTITLE")));
            date = numberAt(row, table.column("ZCREATIONDATE"));
            if (const auto body = row.rowId ? bodies.find(*row.rowId) : bodies.end(); body != bodies.end()) {
                note.body = cleanNoteText(body->second);
            }
        } else {
            note.title = cleanNoteText(textAt(row, table.column("ZTITLE1")));
            note.body = cleanNoteText(textAt(row, table.column("ZSNIPPET")));
            for (const char* column : {"ZCREATIONDATE3", "ZCREATIONDATE1", "ZCREATIONDATE"}) {
                if ((date = numberAt(row, table.column(column)))) {
                    break;
                }
            }
        }
        note.dateText = plausibleDateText(date);
        if ((note.title.empty() && note.body.empty()) || note.dateText.empty() ||
            !seen.insert(contentKey({note.title, note.dateText})).second) {
            continue;
        }
        note.isDeleted = 1;
        note.deletedSource = deletedSourceOf(row.place);
        insertInOrder(notes, std::move(note), [](const NoteRecord& left, const NoteRecord& right) {
            return left.dateText > right.dateText;
        });
    }
}

void addDeletedWhatsAppMessages(const std::string& chatStoragePath, WhatsAppChatMap& chats)
{
    BackupDatabase database;
    if (database.open(chatStoragePath) != 0) {
        return;
    }
    static constexpr std::array<std::string_view, 4> required {"ZISFROMME", "ZCHATSESSION", "ZMESSAGEDATE",
                                                               "ZTEXT"};
    const std::optional<CarvedTable> table = carvedTable(database, "ZWAMESSAGE", required);
    if (!table) {
        return;
    }
    const std::map<std::int64_t, std::string> partners =
        liveTexts(database, "SELECT Z_PK, ZPARTNERNAME FROM ZWACHATSESSION;");
    const std::map<std::int64_t, std::string> jids =
        liveTexts(database, "SELECT Z_PK, ZCONTACTJID FROM ZWACHATSESSION;");
    database.close();
    const std::vector<CarvedRow> rows = carveTables(chatStoragePath, {*table});
    if (rows.empty()) {
        return;
    }
    refreshLocalTimeZone();
    std::unordered_set<std::string> seen;
    for (const auto& [session, messages] : chats) {
        for (const WhatsAppMessage& message : messages) {
            seen.insert(contentKey({message.text, message.dateText, std::to_string(message.chatSession)}));
        }
    }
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
        message.pk = row.rowId ? static_cast<std::int32_t>(*row.rowId) : 0;
        message.isFromMe = integerAt(row, table->column("ZISFROMME"));
        message.pushName = textAt(row, table->column("ZPUSHNAME"));
        std::vector<WhatsAppMessage>& chat = chats[message.chatSession];
        if (!chat.empty()) {
            message.chat = chat.front().chat;
        } else if (const auto partner = partners.find(message.chatSession); partner != partners.end()) {
            const auto jid = jids.find(message.chatSession);
            const std::string contactJid = jid != jids.end() ? jid->second : std::string();
            message.chat = std::make_shared<const WhatsAppChatNames>(
                WhatsAppChatNames {partner->second, contactJid, partner->second});
        }
        if (message.isFromMe) {
            message.senderName = "Me";
            message.pushName.clear();
        } else {
            message.senderName = message.partnerName().empty() ? message.pushName : message.partnerName();
        }
        insertInOrder(chat, std::move(message),
                      [](const WhatsAppMessage& left, const WhatsAppMessage& right) {
                          return left.dateText < right.dateText;
                      });
    }
}

} // namespace lumidex
