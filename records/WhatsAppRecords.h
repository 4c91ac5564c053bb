// The records that the WhatsApp reader makes of the four tables of a chat storage database and
// of their joins: chat sessions, group members, media items and the chat messages themselves.
#pragma once

#include "records/DeletedSource.h"
#include "records/MessageAttachments.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumidex {

// One row of ZWACHATSESSION, with its group members joined in.
struct WhatsAppSession
{
    std::int32_t pk = 0; // Z_PK
    std::string contactJid;
    std::string partnerName;
    std::string memberNames; // the members' contact names joined by ","
    std::string memberJids;  // the members' JIDs joined by ","
};

// One row of ZWAGROUPMEMBER.
struct WhatsAppMember
{
    std::int32_t chatSession = 0;
    std::string memberJid;
    std::string contactName;
};

// One row of ZWAMEDIAITEM.
struct WhatsAppMedia
{
    std::int32_t messagePk = 0; // ZMESSAGE
    std::string title;          // a picture's or video's caption, a document's title, a place's name
    std::string localPath {};   // ZMEDIALOCALPATH: below the app group's "Message/" folder; empty: no file
    std::int64_t fileSize = 0;  // ZFILESIZE
    std::string cardName {};    // ZVCARDNAME: a shared contact's name
    std::string cardText {};    // ZVCARDSTRING: a contact's vCard, or the file's MIME type
    std::optional<double> latitude {};  // ZLATITUDE and ZLONGITUDE: a place for a location message,
    std::optional<double> longitude {}; // a picture's dimensions otherwise
};

// What every message of a chat shows of the chat; one object per chat, shared by its messages
// and never changed once made.
struct WhatsAppChatNames
{
    std::string memberNames; // the chat's member names, or the partner's name
    std::string memberJids;  // the chat's member JIDs, or the partner's JID; "," marks a group
    std::string partnerName;
};

// One chat message.
struct WhatsAppMessage
{
    std::int32_t isDeleted = 0;
    std::int32_t isFromMe = 0;
    std::int32_t pk = 0;
    std::int32_t chatSession = 0; // the chat key
    std::string dateText;         // local date text
    std::string senderName;       // "Me", a group member's contact name, or the partner's name
    std::string text;             // the message text or its media's caption; empty only with attachments
    std::string pushName;         // emptied for the owner's own messages
    std::shared_ptr<const WhatsAppChatNames> chat; // null for a chat without a session row
    DeletedSource deletedSource = DeletedSource::None;
    AttachmentList attachments {}; // its media item: file, place or contact card; null for none

    // The chat's names; empty without a chat.
    const std::string& memberNames() const { return chatNames().memberNames; }
    const std::string& memberJids() const { return chatNames().memberJids; }
    const std::string& partnerName() const { return chatNames().partnerName; }

private:
    const WhatsAppChatNames& chatNames() const
    {
        static const WhatsAppChatNames none;
        return chat ? *chat : none;
    }
};

// Chats by `chatSession` (ascending), each in ascending date order.
using WhatsAppChatMap = std::map<std::int32_t, std::vector<WhatsAppMessage>>;

} // namespace lumidex
