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
#include <deque>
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

// The messages as they are read, before they go to their conversations: in blocks, so that
// hundreds of thousands of records are never moved to a larger array while they are read.
using MessageList = std::deque<MessageRecord>;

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
    // Filled in place: records are large, and most rows are kept.
    MessageRecord& message = messages.emplace_back();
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
            if (const auto group = query.groups.byChatId.find(std::string_view(value));
                group != query.groups.byChatId.end()) {
                message.handleId = query.groups.chats[group->second].key;
                message.isGroup = 1;
            }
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
        case 4:
            message.handleId = columnInteger(value); // a group's key replaces it at the chat column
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
        if (const auto found = attachments.find(message.rowId); found != attachments.end()) {
            message.attachments = found->second;
            // The marks only say where each attachment stands; a text of marks alone is no text.
            if (message.text.find("\xEF\xBF\xBC") != std::string::npos) {
                message.text = withoutAttachmentMarks(message.text);
            }
        }
    }
    if (message.text.empty() && !message.attachments) {
        messages.pop_back();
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
    for (const MessageRecord& message : kept) {
        keptIds.insert(message.rowId);
    }
    std::unordered_set<std::int32_t> live;
    for (const MessageRecord& message : messages) {
        if (keptIds.contains(message.rowId)) {
            live.insert(message.rowId);
        }
    }
    for (MessageRecord& message : kept) {
        if (!live.contains(message.rowId)) {
            message.isDeleted = 1;
            message.deletedSource = DeletedSource::RecentlyDeleted;
            messages.push_back(std::move(message));
        }
    }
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
    for (MessageRecord& message : messages) {
        if (message.isGroup) {
            message.chatName = names[message.handleId];
        }
    }
}

// Sorts by date text (case-insensitive, not stable) and appends each message to its
// conversation: its handle's, or its group chat's.
void groupByConversation(MessageList& messages, ConversationMap& conversations)
{
    const std::vector<std::size_t> order =
        orderByDateText(messages.size(), [&messages](std::size_t position) -> std::string_view {
            return messages[position].dateText;
        });
    std::unordered_map<std::int32_t, std::size_t> counts;
    for (const MessageRecord& message : messages) {
        ++counts[message.handleId];
    }
    for (const auto& [handleId, count] : counts) {
        std::vector<MessageRecord>& conversation = conversations[handleId];
        conversation.reserve(conversation.size() + count);
    }
    for (const std::size_t index : order) {
        MessageRecord& message = messages[index];
        conversations[message.handleId].push_back(std::move(message));
    }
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
            delivered.assign(std::make_move_iterator(addressed.begin()),
                             std::make_move_iterator(addressed.end()));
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
    for (MessageRecord& message : messages) {
        message.contactName = matcher.nameFor(message.handle);
    }
    nameGroupMessages(messages, query.groups, matcher);
    groupByConversation(messages, conversations);

    if (progress.callback) {
        result = progress.callback(progress.progressDone + progress.stepWeight);
        if (result == 0) {
            result = messagesFault;
        }
    }
    return result;
}

} // namespace lumidex
