// The group chats of a messages database: every chat that chat_handle_join gives more than one
// handle. Each is a conversation of its own, under a key that no handle can have, named by its
// display name or else by its members.
#pragma once

#include "records/BackupDatabase.h"
#include "records/ContactMatching.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumidex {

// The longest group name kept, in bytes: every message of the group carries it.
constexpr std::size_t maxGroupNameBytes = 512;

struct GroupChat
{
    std::int32_t key = 0;             // the conversation key: below every handle ROWID
    std::string displayName;          // chat.display_name, cut to maxGroupNameBytes
    std::vector<std::string> members; // handle.id of the members, by handle ROWID
};

// Hashes chat ids as the texts SQLite hands over, so that looking one up makes no string.
struct ChatIdHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view chatId) const noexcept
    {
        return std::hash<std::string_view> {}(chatId);
    }
};

struct GroupChats
{
    std::vector<GroupChat> chats;
    // The position in `chats` of each group by its chat_id as SQLite writes it, the text that
    // the message statement gives for the same chat.
    std::unordered_map<std::string, std::size_t, ChatIdHash, std::equal_to<>> byChatId;
};

// Reads the group chats of the open messages database. A group's key is its chat ROWID made
// negative while every handle ROWID is at least 0; any other group (and every group when a
// handle ROWID is negative) takes the next key below all of those. Returns 0, or exec's result
// (with no groups) when a statement failed, stopped or passed a read limit.
std::int32_t readGroupChats(BackupDatabase& database, GroupChats& groups);

// The group's name: its display name when set, else its members joined with ", ", each by the
// contact name that matches it or else by its handle; cut to maxGroupNameBytes.
std::string groupChatName(const GroupChat& group, ContactNameMatcher& matcher);

} // namespace lumidex
