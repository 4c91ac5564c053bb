// The checks run through the same bounded exec as the statement itself, on the same connection.
#include "records/MessageStatement.h"

#include "records/ReaderStatements.h"

#include <map>
#include <string>
#include <string_view>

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

} // namespace lumidex
