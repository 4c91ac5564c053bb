// What one scan found, per category, in the order the item lists show it.
#pragma once

#include "records/CategoryRecords.h"
#include "records/Records.h"
#include "records/WhatsAppRecords.h"
#include "store/AttachmentOwners.h"
#include "store/MediaItems.h"

#include <vector>

namespace lumidex {

struct ScanResults
{
    std::vector<MediaFileItem> cameraRoll;
    std::vector<MediaFileItem> photoStream;
    std::vector<AppFileItem> appFiles; // as the walk found them, before the split
    std::vector<AppFileItem> appPhotos;
    std::vector<AppFileItem> appVideos;
    ConversationMap conversations;
    std::vector<MessageRecord> messages; // one record per conversation: its newest message
    std::vector<AttachmentItem> messageAttachments;
    std::vector<AttachmentOwner> messageAttachmentOwners; // by attachment; empty where none is known
    std::vector<ContactRecord> contacts;
    std::vector<CallRecord> calls;
    std::vector<NoteRecord> notes;
    WhatsAppChatMap whatsAppChats;
    std::vector<WhatsAppMessage> whatsAppConversations; // one record per chat: its newest message
    std::vector<MediaFileItem> whatsAppAttachments;
    std::vector<AttachmentOwner> whatsAppAttachmentOwners; // by attachment; empty where none is known
    std::vector<VoicemailRecord> voicemails;
    std::vector<ReminderRecord> reminders;
    std::vector<CalendarEventRecord> calendarEvents;
    std::vector<VoiceMemoRecord> voiceMemos;
    std::vector<SafariBookmarkRecord> safariBookmarks; // with the Reading List
    std::vector<SafariHistoryRecord> safariHistory;
    std::vector<AppFileItem> appDocuments; // documents of the apps' Documents folders, grouped by app
};

} // namespace lumidex
