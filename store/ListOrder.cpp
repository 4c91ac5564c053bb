// Stable sorts throughout, so that equal keys keep the readers' order on every run.
#include "store/ListOrder.h"

#include <algorithm>

namespace lumidex {

namespace {

template <typename Record>
void deletedFirst(std::vector<Record>& records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.isDeleted != 0 && b.isDeleted == 0; });
}

// Newest first by the date text (which sorts in time order), then deleted records first.
template <typename Record, typename Date>
void newestFirst(std::vector<Record>& records, Date date)
{
    std::stable_sort(records.begin(), records.end(),
                     [&date](const Record& a, const Record& b) { return date(a) > date(b); });
    deletedFirst(records);
}

template <typename Map, typename Record = typename Map::mapped_type::value_type>
std::vector<Record> newestOfEach(const Map& conversations)
{
    std::vector<Record> list;
    list.reserve(conversations.size());
    for (const auto& [key, messages] : conversations) {
        if (messages.empty()) {
            continue;
        }
        Record newest = messages.back();
        newest.isDeleted = std::any_of(messages.begin(), messages.end(),
                                       [](const Record& message) { return message.isDeleted != 0; })
            ? 1
            : 0;
        list.push_back(std::move(newest));
    }
    deletedFirst(list);
    return list;
}

} // namespace

void orderNotes(std::vector<NoteRecord>& notes)
{
    deletedFirst(notes);
}

void orderCalls(std::vector<CallRecord>& calls)
{
    std::stable_sort(calls.begin(), calls.end(),
                     [](const CallRecord& a, const CallRecord& b) { return a.dateText > b.dateText; });
    deletedFirst(calls);
}

void orderContacts(std::vector<ContactRecord>& contacts)
{
    deletedFirst(contacts);
}

void orderVoicemails(std::vector<VoicemailRecord>& voicemails)
{
    newestFirst(voicemails,
                [](const VoicemailRecord& voicemail) -> const std::string& { return voicemail.dateText; });
}

void orderVoiceMemos(std::vector<VoiceMemoRecord>& memos)
{
    newestFirst(memos, [](const VoiceMemoRecord& memo) -> const std::string& { return memo.dateText; });
}

void orderCalendarEvents(std::vector<CalendarEventRecord>& events)
{
    newestFirst(events,
                [](const CalendarEventRecord& event) -> const std::string& { return event.startText; });
}

void orderReminders(std::vector<ReminderRecord>& reminders)
{
    newestFirst(reminders,
                [](const ReminderRecord& reminder) -> const std::string& { return reminder.createdText; });
}

void orderSafariHistory(std::vector<SafariHistoryRecord>& history)
{
    newestFirst(history,
                [](const SafariHistoryRecord& visit) -> const std::string& { return visit.lastVisitText; });
}

void orderSafariBookmarks(std::vector<SafariBookmarkRecord>& bookmarks)
{
    deletedFirst(bookmarks);
}

std::vector<MessageRecord> conversationList(const ConversationMap& conversations)
{
    std::vector<MessageRecord> list = newestOfEach(conversations);
    // A group is shown, named and recovered by its own name, not by its newest sender's.
    for (MessageRecord& conversation : list) {
        if (conversation.isGroup) {
            conversation.contactName = conversation.chatName;
            conversation.handle.clear();
        }
    }
    return list;
}

std::vector<WhatsAppMessage> conversationList(const WhatsAppChatMap& chats)
{
    return newestOfEach(chats);
}

} // namespace lumidex
