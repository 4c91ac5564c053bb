// The scripted data source.
#include "tests/app/ScriptedScanSource.h"

#include "tests/fixtures/QuietSource.h"

namespace lumidex::app::testing {

namespace {

class ScriptedSource : public fixtures::QuietSource
{
public:
    explicit ScriptedSource(std::shared_ptr<ScriptControl> control)
        : m_control(std::move(control))
    { }

    std::int32_t attach(BackupReader*) override { return 0; }
    std::int32_t setProgressCallback(ProgressCallback callback) override
    {
        m_progress = std::move(callback);
        return 0;
    }
    bool isLocalSource() const override { return true; }
    std::int32_t open(const std::string&) override
    {
        for (const std::int32_t value : {1, 10}) {
            if (const std::int32_t answer = report(value); answer != 0) {
                return answer;
            }
        }
        {
            std::unique_lock lock(m_control->lock);
            m_control->changed.wait(lock, [this] { return m_control->goOn; });
        }
        if (const std::int32_t answer = report(50); answer != 0) {
            return answer;
        }
        return m_control->openResult;
    }
    std::int32_t scanMessages(ConversationMap& conversations) override
    {
        conversations[1] = {MessageRecord {0, 0, 10, 1, "2020-01-01 10:00:00", "+1 555", "Ann", "hello"},
                            MessageRecord {0, 1, 11, 1, "2020-01-02 10:00:00", "+1 555", "Ann", "newest"}};
        conversations[2] = {MessageRecord {0, 0, 12, 2, "2020-01-03 10:00:00", "+1 556", "", "hi"}};
        return report(60);
    }
    std::int32_t scanMessageAttachments(std::vector<AttachmentItem>&) override { return report(61); }
    std::int32_t scanContacts(std::vector<ContactRecord>&) override { return report(62); }
    std::int32_t scanNotes(std::vector<NoteRecord>& notes) override
    {
        notes = {NoteRecord {0, "2020-01-01 10:00:00", "One", "first"},
                 NoteRecord {0, "2020-01-02 10:00:00", "Two", "second"}};
        return report(63);
    }
    std::int32_t scanCallHistory(std::vector<CallRecord>&) override { return report(64); }
    std::int32_t scanCameraRollAndPhotoStream(std::vector<MediaFileItem>& cameraRoll,
                                              std::vector<MediaFileItem>&) override
    {
        cameraRoll = {{5000, "IMG_0001.JPG", "/nowhere/1"}, {7000, "IMG_0002.JPG", "/nowhere/2"}};
        // The second one is in the Photos library's "Recently Deleted".
        cameraRoll[1].isDeleted = 1;
        cameraRoll[1].deletedSource = DeletedSource::RecentlyDeleted;
        return report(55);
    }
    std::int32_t getWhatsAppAttachments(std::vector<MediaFileItem>&) override { return report(70); }
    std::int32_t scanAppFiles(std::vector<AppFileItem>& appFiles) override
    {
        appFiles = {{3000, "Zeta", "z.PNG", "/nowhere/z"},
                    {4000, "Alpha", "a1.JPG", "/nowhere/a1"},
                    {4500, "Alpha", "a2.JPG", "/nowhere/a2"},
                    {6000, "Alpha", "clip.mov", "/nowhere/clip"}};
        return report(65);
    }
    std::int32_t scanWhatsAppChats(WhatsAppChatMap&) override { return report(66); }
    std::int32_t scanVoicemails(std::vector<VoicemailRecord>& voicemails) override
    {
        if (m_control->laterCategories) {
            const auto add = [&voicemails](std::int32_t isDeleted, const char* date, const char* sender,
                                           const char* name, std::int32_t duration) {
                VoicemailRecord& voicemail = voicemails.emplace_back();
                voicemail.isDeleted = isDeleted;
                voicemail.rowId = static_cast<std::int64_t>(voicemails.size());
                voicemail.dateText = date;
                voicemail.sender = sender;
                voicemail.contactName = name;
                voicemail.duration = duration;
            };
            add(0, "2024-03-01 09:15:00", "+44 7700 900123", "Ann Example", 75);
            add(1, "2024-02-20 18:40:00", "+44 7700 900456", "", 4);
            voicemails.back().trashedDateText = "2024-02-21 08:00:00";
            voicemails.back().deletedSource = DeletedSource::Trash;
            add(0, "2024-01-05 12:00:00", "", "", unknownDuration);
        }
        return 0;
    }
    std::int32_t scanReminders(std::vector<ReminderRecord>& reminders) override
    {
        if (m_control->laterCategories) {
            reminders.resize(2);
            reminders[0].title = "Buy milk";
            reminders[0].listName = "Shopping";
            reminders[0].dueText = "2024-03-04 17:00:00";
            reminders[0].notes = "Oat milk";
            reminders[1].isDeleted = 1;
            reminders[1].title = "Return library books";
            reminders[1].listName = "Errands";
            reminders[1].completed = true;
            reminders[1].completedText = "2024-02-28 10:30:00";
        }
        return 0;
    }
    std::int32_t scanCalendar(std::vector<CalendarEventRecord>& events) override
    {
        if (m_control->laterCategories) {
            events.resize(2);
            events[0].title = "Team meeting";
            events[0].startText = "2024-03-05 10:00:00";
            events[0].endText = "2024-03-05 11:00:00";
            events[0].calendarName = "Work";
            events[0].location = "Room 4";
            events[0].notes = "Bring the figures";
            events[0].recurrence.frequency = "WEEKLY";
            events[0].recurrence.interval = 2;
            events[0].recurrence.untilText = "2024-06-30 00:00:00";
            events[0].recurrence.specifier = "D=0MO,0WE";
            events[0].attendees = {{"Ann Example", "ann@example.org", 2}, {"", "bob@example.org", 3}};
            events[1].isDeleted = 1;
            events[1].title = "Holiday";
            events[1].allDay = true;
            events[1].startText = "2024-04-01 00:00:00";
            events[1].endText = "2024-04-03 00:00:00";
            events[1].calendarName = "Home";
        }
        return 0;
    }
    std::int32_t scanVoiceMemos(std::vector<VoiceMemoRecord>& memos) override
    {
        if (m_control->laterCategories) {
            memos.resize(2);
            memos[0].dateText = "2024-02-11 08:30:00";
            memos[0].title = "Lecture notes";
            memos[0].duration = 3725;
            memos[0].fileName = "20240211 083000.m4a";
            memos[1].isDeleted = 1;
            memos[1].dateText = "2024-01-02 19:00:00";
            memos[1].duration = 12;
            memos[1].fileName = "20240102 190000.m4a";
            memos[1].deletedSource = DeletedSource::RecentlyDeleted;
        }
        return 0;
    }
    std::int32_t scanSafari(std::vector<SafariBookmarkRecord>& bookmarks,
                            std::vector<SafariHistoryRecord>& history) override
    {
        if (m_control->laterCategories) {
            bookmarks.resize(2);
            bookmarks[0] = {0,     "Example",          "https://example.org/", "Favourites/News",
                            false, DeletedSource::None};
            bookmarks[1] = {0, "A long read", "https://example.com/read", "", true, DeletedSource::None};
            history.resize(3);
            history[0] = {0, "https://example.net/", "Example Net", "2024-03-01 20:00:00",
                          7, DeletedSource::None};
            history[1] = {1, "https://example.org/gone", "Gone", "2024-02-01 21:00:00",
                          1, DeletedSource::Freelist};
            history[2] = {0, "https://example.com/", "", "2024-01-01 09:00:00", 12, DeletedSource::None};
        }
        return 0;
    }
    std::int32_t getAppDocuments(std::vector<AppFileItem>& documents) override
    {
        if (m_control->laterCategories) {
            documents = {{12000, "Writer", "letter.pdf", "/nowhere/letter"},
                         {300, "Notebook", "todo.txt", "/nowhere/todo"},
                         {2000, "Writer", "draft.docx", "/nowhere/draft"}};
        }
        return 0;
    }

private:
    std::int32_t report(std::int32_t value)
    {
        m_control->reportReturned = false;
        m_control->reportEntered = value;
        const std::int32_t answer = m_progress(value);
        m_control->reportReturned = true;
        return answer;
    }

    std::shared_ptr<ScriptControl> m_control;
    ProgressCallback m_progress;
};

} // namespace

void ScriptControl::letGoOn()
{
    {
        const std::lock_guard guard(lock);
        goOn = true;
    }
    changed.notify_all();
}

std::unique_ptr<IPhoneRecoveryParse> makeScriptedSource(std::shared_ptr<ScriptControl> control)
{
    return std::make_unique<ScriptedSource>(std::move(control));
}

} // namespace lumidex::app::testing
