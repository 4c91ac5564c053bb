// The WhatsApp reader: the chats of a WhatsApp chat storage database ("ChatStorage.sqlite"),
// each message with its date, text and the name of whoever wrote it.
#pragma once

#include "records/WhatsAppRecords.h"

#include <cstdint>
#include <string>

namespace lumidex {

// Reads the chat sessions, group members, messages and media items, joins them and adds every
// message that has a text (or a media title in its place) or an attachment to its chat in
// `chats`, each chat in ascending date order; what the map holds already stays. Dates are in
// local time. The messages of a chat share one WhatsAppChatNames.
// A message's media item is its attachment: a picture, video, sound or other file (its
// ZMEDIALOCALPATH found through `locateAttachment`), a place (type 5, with its coordinates) or a
// contact card (type 4, or a vCard in ZVCARDSTRING). The items of stickers, link previews, group
// events, notices and deleted messages are no attachments, nor is an item of a text message
// (type 0) that has its text.
// A store of another app version whose tables lack a field's column (ZPUSHNAME, ZTITLE,
// ZCONTACTNAME, ZMESSAGETYPE, the media item's file, card and place columns) is read with that
// field empty.
// Returns what the media-item statement gave: 0, its open code, or 1006 when it failed; 1006
// also when the messages could not be read. Failures of the session and member statements only
// leave their part empty, except a stop or a reached read limit (2 or 1007), which is the result
// whichever statement it ended; the rows read before it are joined and kept.
std::int32_t readWhatsAppChats(const std::string& chatStoragePath, WhatsAppChatMap& chats,
                               const AttachmentLocator& locateAttachment = {});

} // namespace lumidex
