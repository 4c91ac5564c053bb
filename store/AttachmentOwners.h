// The message each listed attachment file belongs to, for the Conversation and Date columns of
// Messages Attachments and WhatsApp Attachments. A file belongs to the message whose attachment
// was found at the same stored file; files that no message names have no owner.
#pragma once

#include "records/Records.h"
#include "records/WhatsAppRecords.h"
#include "store/MediaItems.h"

#include <string>
#include <vector>

namespace lumidex {

struct AttachmentOwner
{
    std::string conversation; // a named group chat's name, else the contact name, else the handle
    std::string dateText;     // the message's local date text
};

// One owner per file, in the files' order; an empty owner for a file that no message names. Where
// several messages name one file (a message in several chats), the first conversation in key
// order counts, and in it the first message.
std::vector<AttachmentOwner> attachmentOwners(const std::vector<AttachmentItem>& files,
                                              const ConversationMap& conversations);
// WhatsApp: the chat's partner or group name, else the sender's name or push name.
std::vector<AttachmentOwner> attachmentOwners(const std::vector<MediaFileItem>& files,
                                              const WhatsAppChatMap& chats);

} // namespace lumidex
