// Message statement columns: 0 text, 1 is_from_me, 2 nanosecond-form date text, 3 RowID,
// 4 handle_id, 5 handle.id, 6 the raw date (only its length counts), 7 seconds-form date text;
// where the database has them (records/MessageStatement.h), the hex of attributedBody for a
// message without text and the chat of a message in a group chat. The attachments are read
// first (records/SmsAttachments.h), so that each row can take its own as it is read.
#include "records/MessageReader.h"

#include "platform/ResultCodes.h"
#include "records/AddressBookQuery.h"
#include "records/BackupDatabase.h"
#include "records/ColumnValues.h"
#include "records/ContactMatching.h"
#include "records/DateText.h"
#include "records/MessageStatement.h"
#include "records/OldMessageTable.h"
#include "records/ReaderStatements.h"
#include "records/SmsAttachments.h"
#include "records/TextOrder.h"
#include "records/TypedStreamText.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumidex {

namespace {

// Raw dates longer than this many characters are nanoseconds, shorter ones seconds.
constexpr std::size_t longestSecondsDate = 14;

// Length of a column's text in UTF-16 units; a number's text is plain ASCII, counted directly.
std::size_t textLength(const char* value)
{
    std::size_t length = 0;
    for (; value[length] != '\0'; ++length) {
        if (static_cast<unsigned char>(value[length]) >= 0x80) {
            return utf16Length(columnText(value));
        }
    }
    return length;
}

// The messages as they are read, already by conversation, each conversation's in the order
// read. Where the whole reading is in date order, which is usual (rows come in ROWID order, and
// messages are stored as they come), each conversation's list becomes the result's whole;
// otherwise the order of reading, which each message's place keeps, is sorted as one list.
class MessageList
{
public:
    // A new message of the conversation `conversation`, to fill; then keepLast or dropLast.
    MessageRecord& add(std::int32_t conversation)
    {
        if (!m_last || m_lastConversation != conversation) {
            m_last = &m_byConversation[conversation];
            m_lastConversation = conversation;
        }
        m_places.push_back({m_last, m_last->size()});
        return m_last->emplace_back();
    }

    void keepLast() { m_dates.add(m_last->back().dateText); }

    void dropLast()
    {
        m_last->pop_back();
        m_places.pop_back();
    }

    bool empty() const { return m_places.empty(); }

    // Every message, in the order read.
    template <typename Visit>
    void forEach(Visit visit)
    {
        for (const Place& place : m_places) {
            visit((*place.conversation)[place.index]);
        }
    }

    // Every message, conversation by conversation.
    template <typename Visit>
    void forEachByConversation(Visit visit)
    {
        for (auto& [conversation, messages] : m_byConversation) {
            for (MessageRecord& message : messages) {
                visit(message);
            }
        }
    }

    // Sorts by date text (case-insensitive, not stable) and appends each message to its
    // conversation.
    void moveInto(ConversationMap& conversations);

private:
    struct Place
    {
        std::vector<MessageRecord>* conversation;
        std::size_t index;
    };

    std::unordered_map<std::int32_t, std::vector<MessageRecord>> m_byConversation;
    std::vector<Place> m_places;
    DateOrderWatch m_dates;
    // The conversation of the message before: messages of one conversation often follow each other.
    std::int32_t m_lastConversation = 0;
    std::vector<MessageRecord>* m_last = nullptr;
};

void MessageList::moveInto(ConversationMap& conversations)
{
    if (m_dates.inOrder()) {
        for (auto& [conversation, messages] : m_byConversation) {
            std::vector<MessageRecord>& list = conversations[conversation];
            if (list.empty()) {
                // Handed over without the spare room the list grew with: the results are held
                // as long as the scan's window lives.
                list = std::move(messages);
                list.shrink_to_fit();
            } else {
                list.insert(list.end(), std::make_move_iterator(messages.begin()),
                            std::make_move_iterator(messages.end()));
            }
        }
        return;
    }
    const std::vector<std::size_t> order =
        orderByDateText(m_places.size(), [this](std::size_t position) -> std::string_view {
            const Place& place = m_places[position];
            return (*place.conversation)[place.index].dateText;
        });
    for (auto& [conversation, messages] : m_byConversation) {
        std::vector<MessageRecord>& list = conversations[conversation];
        list.reserve(list.size() + messages.size());
    }
    for (const std::size_t position : order) {
        MessageRecord& message = (*m_places[position].conversation)[m_places[position].index];
        conversations[message.handleId].push_back(std::move(message));
    }
}

// What every row of one reading shares: the statement's columns, the attachments by message,
// and the local dates of the hours met so far.
struct MessageRows
{
    const MessageQuery& query;
    const AttachmentsByMessage& attachments;
    LocalDateTexts dates {};
};

int appendMessageRow(MessageList& messages, MessageRows& rows, int columnCount, char** values)
{
    const MessageQuery& query = rows.query;
    const AttachmentsByMessage& attachments = rows.attachments;
    // The conversation first, so that the message is filled in place in its list: records are
    // large, and most rows are kept. A group chat's key replaces the handle.
    constexpr int handleIdColumn = 4;
    std::int32_t handleId = columnCount > handleIdColumn ? columnInteger(values[handleIdColumn]) : 0;
    bool inGroup = false;
    if (query.chatColumn >= 0 && query.chatColumn < columnCount && values[query.chatColumn]) {
        if (const auto group = query.groups.byChatId.find(std::string_view(values[query.chatColumn]));
            group != query.groups.byChatId.end()) {
            handleId = query.groups.chats[group->second].key;
            inGroup = true;
        }
    }
    MessageRecord& message = messages.add(handleId);
    message.handleId = handleId;
    message.isGroup = inGroup ? 1 : 0;
    const char* nanosecondDate = nullptr;
    std::size_t rawDateLength = 0;
    for (int column = 0; column < columnCount; ++column) {
        const char* value = values[column];
        if (column == 7) {
            // The seconds form applies to short raw dates, and to missing ones.
            message.dateText =
                rows.dates.ofSqlColumn(rawDateLength > longestSecondsDate ? nanosecondDate : value);
            continue;
        }
        if (!value) {
            continue;
        }
        if (column == query.attributedBodyColumn) {
            if (message.text.empty()) {
                message.text = attributedBodyText(value);
            }
            continue;
        }
        if (column == query.chatColumn) {
            continue;
        }
        switch (column) {
        case 0:
            message.text = columnText(value);
            break;
        case 1:
            message.isFromMe = columnInteger(value);
            break;
        case 2:
            nanosecondDate = value; // taken at position 7, once the raw date's length is known
            break;
        case 3:
            message.rowId = columnInteger(value);
            break;
        case 5:
            message.handle = columnText(value);
            break;
        case 6:
            rawDateLength = textLength(value);
            break;
        default:
            break;
        }
    }
    if (columnCount <= 7) {
        message.dateText = rows.dates.ofSqlColumn(nanosecondDate);
    }
    if (!attachments.empty()) {
        if (const AttachmentList* found = attachments.find(message.rowId)) {
            message.attachments = *found;
            // The marks only say where each attachment stands; a text of marks alone is no text.
            if (message.text.find("\xEF\xBF\xBC") != std::string::npos) {
                message.text = withoutAttachmentMarks(message.text);
            }
        }
    }
    if (message.text.empty() && !message.attachments) {
        messages.dropLast();
    } else {
        messages.keepLast();
    }
    return 0;
}

// Adds the messages kept in "Recently Deleted" to `messages`, marked deleted; one that is also
// among the live messages (linked to a chat as well) is not added twice. Returns 0 when the
// database has no such keeping, else the statement's result (its rows before a failure kept).
std::int32_t readRecentlyDeleted(BackupDatabase& database, MessageRows& rows, MessageList& messages)
{
    const std::string statement = recentlyDeletedStatement(database, rows.query);
    if (statement.empty()) {
        return result::Success;
    }
    MessageList kept;
    const std::int32_t read =
        statementResult(database.exec(statement, [&](int columnCount, char** values, char**) {
            return appendMessageRow(kept, rows, columnCount, values);
        }));
    if (kept.empty()) {
        return read;
    }
    // The kept messages are few next to the live ones: only their row ids are looked for.
    std::unordered_set<std::int32_t> keptIds;
    kept.forEach([&keptIds](const MessageRecord& message) { keptIds.insert(message.rowId); });
    std::unordered_set<std::int32_t> live;
    messages.forEachByConversation([&keptIds, &live](const MessageRecord& message) {
        if (keptIds.contains(message.rowId)) {
            live.insert(message.rowId);
        }
    });
    kept.forEach([&live, &messages](MessageRecord& message) {
        if (!live.contains(message.rowId)) {
            MessageRecord& added = messages.add(message.handleId);
            added = std::move(message);
            added.isDeleted = 1;
            added.deletedSource = DeletedSource::RecentlyDeleted;
            messages.keepLast();
        }
    });
    return read;
}

// Gives every message of a group chat the group's name, made once per group.
void nameGroupMessages(MessageList& messages, const GroupChats& groups, ContactNameMatcher& matcher)
{
    if (groups.chats.empty()) {
        return;
    }
    std::unordered_map<std::int32_t, std::string> names;
    for (const GroupChat& group : groups.chats) {
        names.emplace(group.key, groupChatName(group, matcher));
    }
    messages.forEachByConversation([&names](MessageRecord& message) {
        if (message.isGroup) {
            message.chatName = names[message.handleId];
        }
    });
}

} // namespace

std::int32_t readMessages(const MessageReadProgress& progress, const std::string& messagesDbPath,
                          const std::string& addressBookPath, ConversationMap& conversations,
                          const AttachmentLocator& locateAttachment)
{
    std::int32_t result = result::Success;
    // What went wrong with the messages database itself (its open code, 1006, a stop or a
    // reached limit): it outlives the reports' answers, so that messages that could not be read
    // are never reported as read.
    std::int32_t messagesFault = result::Success;
    MessageList messages;
    std::vector<ContactRecord> contacts;
    MessageQuery query;
    AttachmentsByMessage attachments;
    BackupDatabase messagesDatabase;
    BackupDatabase addressBook;

    if (const std::int32_t opened = messagesDatabase.open(messagesDbPath); opened != 0) {
        result = opened;
        messagesFault = opened;
    } else {
        refreshLocalTimeZone();
        MessageList delivered;
        MessageRows rows {query, attachments};
        const bool addressTable = hasAddressMessageTable(messagesDatabase);
        std::int32_t queried = 0;
        if (addressTable) {
            std::vector<MessageRecord> addressed;
            queried = readAddressMessages(messagesDatabase, addressed);
            for (MessageRecord& message : addressed) {
                delivered.add(message.handleId) = std::move(message);
                delivered.keepLast();
            }
        } else {
            // Attachments that cannot be read leave the messages to read, their texts at least.
            const std::int32_t attached = readSmsAttachments(messagesDatabase, locateAttachment, attachments);
            if (endsReading(attached)) {
                queried = attached;
            } else {
                query = messageQuery(messagesDatabase);
                queried = statementResult(
                    messagesDatabase.exec(query.statement, [&](int columnCount, char** values, char**) {
                        return appendMessageRow(delivered, rows, columnCount, values);
                    }));
                if (queried == result::Success) {
                    queried = attached;
                }
            }
        }
        if (queried != 0) {
            result = queried;
            messagesFault = queried;
        }
        if (!addressTable && !endsReading(queried)) {
            if (const std::int32_t kept = readRecentlyDeleted(messagesDatabase, rows, delivered); kept != 0) {
                result = kept;
                messagesFault = kept;
            }
        }
        // A damaged database still gives the messages read before the damage.
        const bool goOn = messagesFault == result::Success || !delivered.empty();
        std::int32_t answer = 0;
        if (goOn && progress.callback) {
            answer = progress.callback(progress.progressDone + progress.stepWeight / 5);
            if (answer != 0) {
                result = answer;
            }
        }
        if (goOn && answer == 0) {
            messages = std::move(delivered);
            if (const std::int32_t bookOpened = addressBook.open(addressBookPath); bookOpened != 0) {
                result = bookOpened;
            } else {
                if (const std::int32_t booked = queryAddressBook(addressBook, contacts); booked != 0) {
                    result = booked;
                    // A stop or a limit in the address book leaves the messages unnamed.
                    if (endsReading(booked) && messagesFault == result::Success) {
                        messagesFault = booked;
                    }
                }
                if (progress.callback) {
                    result = progress.callback(progress.progressDone + progress.stepWeight / 4);
                }
            }
        }
    }
    messagesDatabase.close();
    addressBook.close();

    ContactNameMatcher matcher(contacts);
    messages.forEachByConversation(
        [&matcher](MessageRecord& message) { message.contactName = matcher.nameFor(message.handle); });
    nameGroupMessages(messages, query.groups, matcher);
    messages.moveInto(conversations);

    if (progress.callback) {
        result = progress.callback(progress.progressDone + progress.stepWeight);
        if (result == 0) {
            result = messagesFault;
        }
    }
    return result;
}

} // namespace lumidex
