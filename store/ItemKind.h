// The categories of items that a scan finds, with their fixed codes and names.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lumidex {

enum class ItemKind : std::int32_t
{
    CameraRoll = 1,
    PhotoStream = 2,
    AppPhotos = 3,
    AppVideos = 4,
    Messages = 5,
    MessagesAttachments = 6,
    Contacts = 7,
    CallHistory = 8,
    Notes = 9,
    WhatsApp = 10,
    WhatsAppAttachments = 11,
    Voicemail = 12,
    Reminders = 13,
    Calendar = 14,
    VoiceMemos = 15,
    SafariBookmark = 16, // bookmarks, the Reading List and the history
    AppDocument = 17,
};

constexpr std::array<ItemKind, 17> allItemKinds = {ItemKind::CameraRoll,
                                                   ItemKind::PhotoStream,
                                                   ItemKind::AppPhotos,
                                                   ItemKind::AppVideos,
                                                   ItemKind::Messages,
                                                   ItemKind::MessagesAttachments,
                                                   ItemKind::Contacts,
                                                   ItemKind::CallHistory,
                                                   ItemKind::Notes,
                                                   ItemKind::WhatsApp,
                                                   ItemKind::WhatsAppAttachments,
                                                   ItemKind::Voicemail,
                                                   ItemKind::Reminders,
                                                   ItemKind::Calendar,
                                                   ItemKind::VoiceMemos,
                                                   ItemKind::SafariBookmark,
                                                   ItemKind::AppDocument};

// "Camera Roll", "Photo Stream", ... as the category tree and the command line name them.
constexpr std::string_view itemKindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::CameraRoll:
        return "Camera Roll";
    case ItemKind::PhotoStream:
        return "Photo Stream";
    case ItemKind::AppPhotos:
        return "App Photos";
    case ItemKind::AppVideos:
        return "App Videos";
    case ItemKind::Messages:
        return "Messages";
    case ItemKind::MessagesAttachments:
        return "Messages Attachments";
    case ItemKind::Contacts:
        return "Contacts";
    case ItemKind::CallHistory:
        return "Call History";
    case ItemKind::Notes:
        return "Notes";
    case ItemKind::WhatsApp:
        return "WhatsApp";
    case ItemKind::WhatsAppAttachments:
        return "WhatsApp Attachments";
    case ItemKind::Voicemail:
        return "Voicemail";
    case ItemKind::Reminders:
        return "Reminders";
    case ItemKind::Calendar:
        return "Calendar";
    case ItemKind::VoiceMemos:
        return "Voice Memos";
    case ItemKind::SafariBookmark:
        return "Safari Bookmark";
    case ItemKind::AppDocument:
        return "App Document";
    }
    return {};
}

// Whether the category's records carry a deleted mark that the deleted-only filter looks at.
// The camera roll's items carry the Photos library's "Recently Deleted" mark.
constexpr bool hasDeletedMark(ItemKind kind)
{
    return kind == ItemKind::Messages || kind == ItemKind::Contacts || kind == ItemKind::CallHistory ||
        kind == ItemKind::Notes || kind == ItemKind::WhatsApp || kind == ItemKind::CameraRoll ||
        kind == ItemKind::Voicemail || kind == ItemKind::Reminders || kind == ItemKind::Calendar ||
        kind == ItemKind::VoiceMemos || kind == ItemKind::SafariBookmark;
}

} // namespace lumidex
