// The checks run through the same bounded exec as the statement itself, on the same connection.
#include "records/MessageStatement.h"

#include "records/ReaderStatements.h"
#include "records/TableColumns.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace lumidex {

namespace {

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& character : lower) {
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return lower;
}

// The columns that each unique index covers, as far as they are chat_id or message_id.
struct IndexColumns
{
    bool onlyPairColumns = true;
    bool hasChatId = false;
};

} // namespace

const char* messageStatement(BackupDatabase& database)
{
    std::string messageIdType;
    bool typeKnown = false;
    if (database.exec(statements::chatMessageJoinMessageIdType, [&](int columnCount, char** values, char**) {
            typeKnown = columnCount > 0;
            messageIdType = columnCount > 0 && values[0] ? lowerAscii(values[0]) : "";
            return 0;
        }) != 0) {
        return statements::messages;
    }

    std::map<std::string, IndexColumns> uniqueIndexes;
    if (database.exec(statements::chatMessageJoinUniqueColumns, [&](int columnCount, char** values, char**) {
            if (columnCount < 2 || !values[0]) {
                return 0;
            }
            IndexColumns& index = uniqueIndexes[values[0]];
            const std::string column = values[1] ? lowerAscii(values[1]) : "";
            index.hasChatId = index.hasChatId || column == "chat_id";
            index.onlyPairColumns = index.onlyPairColumns && (column == "chat_id" || column == "message_id");
            return 0;
        }) != 0) {
        return statements::messages;
    }

    // Without the table or its column the reader's own statement fails as it always did. SQLite
    // gives a column integer affinity when its declared type contains "int".
    if (!typeKnown) {
        return statements::messages;
    }
    if (messageIdType.find("int") == std::string::npos) {
        return statements::messagesOncePerChat;
    }
    // A key that holds chat_id lets rows without a chat repeat a pair; one on message_id alone
    // does not.
    bool pairsUnique = false;
    bool chatIdInEveryKey = true;
    for (const auto& [name, index] : uniqueIndexes) {
        if (index.onlyPairColumns) {
            pairsUnique = true;
            chatIdInEveryKey = chatIdInEveryKey && index.hasChatId;
        }
    }
    if (!pairsUnique) {
        return statements::messagesOncePerChat;
    }
    if (!chatIdInEveryKey) {
        return statements::messages;
    }
    bool rowWithoutChat = false;
    if (database.exec(statements::chatMessageJoinWithoutChat, [&](int, char**, char**) {
            rowWithoutChat = true;
            return 0;
        }) != 0) {
        return statements::messages;
    }
    return rowWithoutChat ? statements::messagesOncePerChat : statements::messages;
}

MessageQuery messageQuery(BackupDatabase& database)
{
    MessageQuery query;
    const char* const base = messageStatement(database);
    query.statement = base;
    std::set<std::pair<std::string, std::string>> columns;
    if (database.exec(statements::messageSchemaColumns, [&](int columnCount, char** values, char**) {
            if (columnCount >= 2 && values[0] && values[1]) {
                columns.emplace(values[0], lowerAscii(values[1]));
            }
            return 0;
        }) != 0) {
        return query;
    }
    const auto has = [&columns](const char* table, const char* column) {
        return columns.count({table, column}) > 0;
    };
    const bool attributedBody = has("message", "attributedbody");
    if (has("chat", "display_name") && has("chat_handle_join", "chat_id") &&
        has("chat_handle_join", "handle_id")) {
        readGroupChats(database, query.groups);
    }
    const bool groups = !query.groups.chats.empty();
    if (!attributedBody && !groups) {
        return query;
    }
    int column = 8;
    query.statement = statements::messageColumns;
    if (attributedBody) {
        query.statement += statements::messageAttributedBodyColumn;
        query.attributedBodyColumn = column++;
    }
    if (groups) {
        query.statement += statements::messageChatColumn;
        query.chatColumn = column++;
    }
    const bool oncePerChat = base == statements::messagesOncePerChat;
    query.statement += oncePerChat ? statements::messagePairsOncePerChat : statements::messagePairsFromJoin;
    if (!groups) {
        query.statement += statements::messageJoins;
        return query;
    }
    query.statement += statements::messageJoinsWithGroups;
    bool messageIdIndex = false;
    if (!oncePerChat) {
        database.exec(statements::chatMessageJoinMessageIdIndex, [&messageIdIndex](int, char**, char**) {
            messageIdIndex = true;
            return 0;
        });
    }
    query.statement += messageIdIndex ? statements::messagesInMessageOrder : ";";
    return query;
}

std::string recentlyDeletedStatement(BackupDatabase& database, const MessageQuery& query)
{
    const TableColumns join(database, "chat_recoverable_message_join");
    if (!join.has("chat_id") || !join.has("message_id")) {
        return {};
    }
    std::string statement = statements::messageColumns;
    if (query.attributedBodyColumn >= 0) {
        statement += statements::messageAttributedBodyColumn;
    }
    if (query.chatColumn >= 0) {
        statement += statements::messageChatColumn;
    }
    statement += statements::messagePairsRecentlyDeleted;
    if (query.chatColumn >= 0) {
        return statement + statements::messageJoinsWithGroups + ";";
    }
    return statement + statements::messageJoins;
}

} // namespace lumidex
