// The message each listed attachment file belongs to, for the Conversation and Date columns of
// Messages Attachments and WhatsApp Attachments. A file belongs to the message whose attachment
// was found at the same stored file; files that no message names have no owner. A Messages
// attachment whose message is gone still has its own date.
#pragma once

#include "records/MessageAttachments.h"
#include "records/Records.h"
#include "records/WhatsAppRecords.h"
#include "store/MediaItems.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumidex {

struct AttachmentOwner
{
    std::string conversation; // a named group chat's name, else the contact name, else the handle
    std::string dateText;     // the message's local date text
};

// One owner per file, in the files' order; an empty owner for a file that no message names. Where
// several messages name one file (a message in several chats), the first conversation in key
// order counts, and in it the first message. A message without a date gives its attachment's own
// date; a file that no message names keeps its own dateText, without a conversation.
std::vector<AttachmentOwner> attachmentOwners(const std::vector<AttachmentItem>& files,
                                              const ConversationMap& conversations);
// WhatsApp: the chat's partner or group name, else the sender's name or push name.
std::vector<AttachmentOwner> attachmentOwners(const std::vector<MediaFileItem>& files,
                                              const WhatsAppChatMap& chats);

// Own date texts by stored file path.
using AttachmentDates = std::unordered_map<std::string, std::string>;

// The own dates of the attachment rows of the messages database at `messagesDbPath` whose message
// is gone (readSmsAttachmentsWithoutMessage), by the stored file `locate` finds for each; rows
// without a date or a stored file give none. Replaces what `dates` held. Returns 0, the open
// code, or the reader's result (the dates read before a failure kept).
std::int32_t readDatesOfAttachmentsWithoutMessage(const std::string& messagesDbPath,
                                                  const AttachmentLocator& locate, AttachmentDates& dates);

// Gives each file the date `dates` holds for its path.
void dateAttachmentFiles(std::vector<AttachmentItem>& files, const AttachmentDates& dates);

} // namespace lumidex
