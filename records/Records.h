// The records that the readers make of the message, address-book, call-history and note
// databases of a backup. Plain values that own their UTF-8 text; the lists, preview, writers
// and recover run copy them freely. Every record starts with `isDeleted`, which the readers
// always set to 0 and the item lists still honour.
#pragma once

#include "records/DeletedSource.h"
#include "records/MessageAttachments.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// One text message of the messages database.
// The address of a deleted message whose other party no table names any more; the recovered
// pages show it as it stands, the window in its language.
constexpr std::string_view unknownAddress = "Unknown";

struct MessageRecord
{
    std::int32_t isDeleted = 0;
    std::int32_t isFromMe = 0; // non-zero when the device owner sent it
    std::int32_t rowId = 0;
    std::int32_t handleId = 0; // the other party; the conversation key (a group's key in a group)
    std::string dateText;      // local date text
    std::string handle;        // the other party's (in a group the sender's) number or address
    std::string contactName;   // matched address-book name; empty when none matched
    std::string text;          // empty only in a stored record that has attachments
    std::int32_t isGroup = 0;  // non-zero in a group chat's conversation
    std::string chatName {};   // the group chat's name; empty in a one-to-one conversation
    DeletedSource deletedSource = DeletedSource::None;
    AttachmentList attachments {}; // its pictures, videos, sounds and files; null for none
};

// Conversations by `handleId` (ascending; group chats below every handle), each in ascending
// date order.
using ConversationMap = std::map<std::int32_t, std::vector<MessageRecord>>;

// The name the recovered tables and cards give a contact whose address book holds none.
constexpr std::string_view noContactName = "No Name";

// One address-book entry.
struct ContactRecord
{
    std::int32_t isDeleted = 0;
    std::string email;
    std::string addressText; // no reader fills it
    std::string socialText;  // no reader fills it
    std::string homePage;
    std::string phone; // may hold several numbers in one text, one a line when stored apart
    std::string organization;
    std::string name; // first name directly followed by last name
    // The address book's search text of the numbers (each in several spellings), for naming
    // messages and calls; empty when only `phone` was read.
    std::string phoneSearchText {};
    // The address book gave no name, and `name` holds the stand-in "No Name" that the recovered
    // tables show; the window titles such a contact by its company or first number instead.
    bool unnamed {};
    // The person's ABPerson ROWID, which keys their full card (records/ContactCards.h); 0 when
    // the address book gave none.
    std::int64_t rowId {};
};

// A call length that the database stored as no real length (below zero, beyond a month, not a
// number): shown as nothing rather than as a wrong length.
constexpr std::int32_t unknownDuration = -1;

// Who placed a call, where the database says so.
enum class CallDirection
{
    Unknown,
    Incoming,
    Outgoing
};

// One call-history entry.
struct CallRecord
{
    std::int32_t isDeleted = 0;
    std::int32_t answered = 0;
    std::int32_t duration = 0; // whole seconds, or unknownDuration
    std::string dateText;      // local date text
    std::string address;       // never empty in a stored record
    std::string contactName;   // matched address-book name; empty when none matched
    CallDirection direction = CallDirection::Unknown;
    DeletedSource deletedSource = DeletedSource::None;
};

// One note of either note store.
struct NoteRecord
{
    std::int32_t isDeleted = 0; // 1 for a note store's note marked for deletion or in its trash
    std::string dateText;       // creation date, local time
    std::string title;
    std::string body;
    DeletedSource deletedSource = DeletedSource::None;
    std::string folder {}; // the folder's name in a note store; empty when the store does not say
};

} // namespace lumidex
