// The order in which the record lists are shown, printed and recovered, set once when a
// category's scan step has finished, and the one-record-per-conversation lists.
#pragma once

#include "records/CategoryRecords.h"
#include "records/Records.h"
#include "records/WhatsAppRecords.h"

#include <vector>

namespace lumidex {

// Deleted notes first, otherwise in the readers' date order.
void orderNotes(std::vector<NoteRecord>& notes);
// Newest first by date text, then deleted calls first.
void orderCalls(std::vector<CallRecord>& calls);
// Deleted contacts first, otherwise in the readers' name order.
void orderContacts(std::vector<ContactRecord>& contacts);

// Newest first (voicemails and memos by when they were left or recorded, events by their start,
// reminders by when they were made, history by its last visit), then deleted ones first.
void orderVoicemails(std::vector<VoicemailRecord>& voicemails);
void orderVoiceMemos(std::vector<VoiceMemoRecord>& memos);
void orderCalendarEvents(std::vector<CalendarEventRecord>& events);
void orderReminders(std::vector<ReminderRecord>& reminders);
void orderSafariHistory(std::vector<SafariHistoryRecord>& history);
// Deleted bookmarks first, otherwise in their folders' order.
void orderSafariBookmarks(std::vector<SafariBookmarkRecord>& bookmarks);

// One record per conversation in ascending key order: a copy of its newest message, marked
// deleted when any of its messages is; then deleted conversations first. The record of a group
// chat takes the group's name as its contact name and no handle.
std::vector<MessageRecord> conversationList(const ConversationMap& conversations);
std::vector<WhatsAppMessage> conversationList(const WhatsAppChatMap& chats);

} // namespace lumidex
