// Group chats are read before the messages, so that the message rows can be put into their
// group as they arrive. Names are made after the address book has been read.
#include "records/GroupChats.h"

#include "records/ColumnValues.h"
#include "records/ReaderStatements.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace lumidex {

namespace {

// A name of a group with more members than fit in maxGroupNameBytes lists only the first ones.
constexpr std::size_t maxMembersKept = 64;

// The start of valid UTF-8 text that takes at most `maxBytes` bytes, a character never cut.
std::string utf8Start(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

// The chat ROWID of `chatId` when it is the text of an integer from 1 to the largest key.
bool plainRowId(const std::string& chatId, std::int64_t& rowId)
{
    rowId = columnInteger64(chatId.c_str());
    return rowId >= 1 && rowId <= std::numeric_limits<std::int32_t>::max() && std::to_string(rowId) == chatId;
}

// Keys below `lowestHandle` (at most 0): the negative ROWID where that is safe, then the next
// free keys below all of them. Two passes, so that a group never takes the key another one
// would get from its ROWID.
void assignKeys(std::vector<std::string>& chatIds, GroupChats& groups, std::int64_t lowestHandle)
{
    std::int64_t lowestKey = std::min<std::int64_t>(lowestHandle, 0);
    std::vector<bool> keyed(groups.chats.size(), false);
    if (lowestKey == 0) {
        for (std::size_t index = 0; index < groups.chats.size(); ++index) {
            std::int64_t rowId = 0;
            if (plainRowId(chatIds[index], rowId)) {
                groups.chats[index].key = static_cast<std::int32_t>(-rowId);
                keyed[index] = true;
                lowestKey = std::min(lowestKey, -rowId);
            }
        }
    }
    constexpr std::int64_t lowestPossible = std::numeric_limits<std::int32_t>::min();
    for (std::size_t index = 0; index < groups.chats.size(); ++index) {
        if (!keyed[index]) {
            // Only billions of groups could run out of keys; the last ones then share one.
            lowestKey = std::max(lowestKey - 1, lowestPossible);
            groups.chats[index].key = static_cast<std::int32_t>(lowestKey);
        }
    }
}

} // namespace

std::int32_t readGroupChats(BackupDatabase& database, GroupChats& groups)
{
    std::vector<std::string> chatIds;
    const std::int32_t membersRead =
        database.exec(statements::groupChatMembers, [&](int columnCount, char** values, char**) {
            if (columnCount < 3 || !values[0]) {
                return 0;
            }
            const std::string chatId = values[0];
            auto [found, added] = groups.byChatId.emplace(chatId, groups.chats.size());
            if (added) {
                GroupChat& group = groups.chats.emplace_back();
                group.displayName = utf8Start(columnText(values[1]), maxGroupNameBytes);
                chatIds.push_back(chatId);
            }
            std::vector<std::string>& members = groups.chats[found->second].members;
            if (values[2] && members.size() < maxMembersKept) {
                members.push_back(utf8Start(columnText(values[2]), maxGroupNameBytes));
            }
            return 0;
        });
    std::int64_t lowestHandle = 0;
    const std::int32_t handlesRead = membersRead != 0
        ? membersRead
        : database.exec(statements::lowestHandleRowId, [&](int columnCount, char** values, char**) {
              lowestHandle = columnCount > 0 ? columnInteger64(values[0]) : 0;
              return 0;
          });
    if (handlesRead != 0) {
        groups = {};
        return handlesRead;
    }
    assignKeys(chatIds, groups, lowestHandle);
    return 0;
}

std::string groupChatName(const GroupChat& group, ContactNameMatcher& matcher)
{
    if (!group.displayName.empty()) {
        return group.displayName;
    }
    std::string name;
    for (const std::string& member : group.members) {
        if (member.empty()) {
            continue;
        }
        const std::string& contactName = matcher.nameFor(member);
        if (!name.empty()) {
            name += ", ";
        }
        name += contactName.empty() ? member : contactName;
        if (name.size() >= maxGroupNameBytes) {
            break;
        }
    }
    return utf8Start(name, maxGroupNameBytes);
}

} // namespace lumidex
