// The worker meets pause and stop inside progress reports: a paused scan waits there, a stopped
// one gets 2 as the answer and its source winds down through its own result codes. A stop also
// ends the database statement the worker is running, which may not report for a long time.
#include "store/ScanRun.h"

#include "device/QuitRequests.h"
#include "platform/Files.h"
#include "platform/ResultCodes.h"
#include "platform/SecretMemory.h"
#include "platform/Text.h"
#include "store/ListOrder.h"
#include "store/MediaWalks.h"

#include <algorithm>

namespace lumidex {

namespace {

std::uint64_t textSize(const std::string& text)
{
    return platform::utf16Length(text);
}

template <typename Item>
std::vector<ItemSpec> mediaSpecs(const std::vector<Item>& items)
{
    std::vector<ItemSpec> specs;
    specs.reserve(items.size());
    for (const Item& item : items) {
        specs.push_back({item.size, 0, {}});
    }
    return specs;
}

// A Live Photo counts with its movie, which recover writes with it; a picture in the library's
// "Recently Deleted" is a deleted item.
std::vector<ItemSpec> cameraRollSpecs(const std::vector<MediaFileItem>& items)
{
    std::vector<ItemSpec> specs;
    specs.reserve(items.size());
    for (const MediaFileItem& item : items) {
        specs.push_back({item.size + item.motionSize, item.isDeleted, {}});
    }
    return specs;
}

std::vector<ItemSpec> appFileSpecs(const std::vector<AppFileItem>& items)
{
    std::vector<ItemSpec> specs;
    specs.reserve(items.size());
    for (const AppFileItem& item : items) {
        specs.push_back({item.size, 0, item.appName});
    }
    return specs;
}

template <typename Record, typename Size>
std::vector<ItemSpec> recordSpecs(const std::vector<Record>& records, Size size)
{
    std::vector<ItemSpec> specs;
    specs.reserve(records.size());
    for (const Record& record : records) {
        specs.push_back({size(record), record.isDeleted, {}});
    }
    return specs;
}

// A recording counts as its audio file, which recover copies; without one, as its text.
std::uint64_t audioSize(const std::string& audioPath, std::uint64_t textBytes)
{
    if (audioPath.empty()) {
        return textBytes;
    }
    return platform::fileSize(audioPath).value_or(textBytes);
}

std::vector<ItemSpec> safariSpecs(const std::vector<SafariBookmarkRecord>& bookmarks,
                                  const std::vector<SafariHistoryRecord>& history)
{
    std::vector<ItemSpec> specs;
    specs.reserve(bookmarks.size() + history.size());
    for (const SafariBookmarkRecord& bookmark : bookmarks) {
        specs.push_back({textSize(bookmark.title) + textSize(bookmark.url), bookmark.isDeleted,
                         std::string(safariBookmarksGroup)});
    }
    for (const SafariHistoryRecord& visit : history) {
        specs.push_back(
            {textSize(visit.title) + textSize(visit.url), visit.isDeleted, std::string(safariHistoryGroup)});
    }
    return specs;
}

} // namespace

ScanRun::ScanRun(std::unique_ptr<IPhoneRecoveryParse> source, std::string password, ScanEvents events)
    : m_source(std::move(source))
    , m_password(std::move(password))
    , m_events(std::move(events))
{
    m_source->setProgressCallback([this](std::int32_t value) { return onProgress(value); });
}

ScanRun::~ScanRun()
{
    if (m_worker.joinable()) {
        stop();
        m_worker.join();
    }
}

void ScanRun::start()
{
    if (m_worker.joinable()) {
        return;
    }
    m_finished = false;
    m_worker = std::thread([this] { work(); });
}

void ScanRun::pause()
{
    m_gate.hold();
}

void ScanRun::resume()
{
    m_gate.release();
}

bool ScanRun::isPaused() const
{
    return m_gate.isHeld();
}

void ScanRun::stop()
{
    ++quitRequests();
    m_gate.cancel();
    m_readStop.stop();
}

void ScanRun::waitUntilFinished()
{
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

std::int32_t ScanRun::onProgress(std::int32_t value)
{
    if (m_events.reported) {
        m_events.reported(value);
    }
    if (!m_gate.pass()) {
        return result::Stopped;
    }
    // Only the worker reports, so the last shown value needs no lock.
    bool showPage = false;
    std::int32_t shown = -1;
    if (value > m_lastShown) {
        showPage = value == 1;
        const std::int32_t bar = std::min(std::max(value, 2), 99);
        if (bar != m_lastShown) {
            m_lastShown = bar;
            shown = bar;
        }
    }
    if (showPage && m_events.pageShown) {
        m_events.pageShown();
    }
    if (shown >= 0 && m_events.progressShown) {
        m_events.progressShown(shown);
    }
    return 0;
}

void ScanRun::work()
{
    const ReadScope opening(&m_readStop, m_readLimits);
    std::int32_t last = m_source->open(m_password);
    // The key is derived by now: the password is not kept for the rest of the scan.
    platform::eraseSecret(m_password);
    if (last == 0) {
        if (m_events.opened) {
            m_events.opened();
        }
        for (const ScanStep step :
             {ScanStep::CameraRollAndPhotoStream, ScanStep::Messages, ScanStep::MessageAttachments,
              ScanStep::Contacts, ScanStep::CallHistory, ScanStep::Notes, ScanStep::AppFiles,
              ScanStep::WhatsAppChats, ScanStep::WhatsAppAttachments, ScanStep::Voicemail,
              ScanStep::Reminders, ScanStep::Calendar, ScanStep::VoiceMemos, ScanStep::Safari,
              ScanStep::AppDocuments}) {
            last = runStep(step);
            if (last != 0 && m_gate.isCancelled()) {
                last = result::Stopped; // a statement cut short by the stop is no database fault
            }
            std::vector<ItemKind> filled;
            {
                std::lock_guard lock(m_statisticsLock);
                filled = countStep(step, last);
                collectUnread(last);
            }
            if (m_events.stepFinished) {
                m_events.stepFinished(step, filled);
            }
            if (last == result::Stopped) {
                break;
            }
        }
    } else if (last == result::WrongPassword) {
        if (m_events.wrongPassword) {
            m_events.wrongPassword();
        }
    } else if (last != result::Stopped && last != result::DeviceBackupStopped && m_events.failed) {
        m_events.failed(last);
    }
    m_result = last;
    m_finished = true;
    if (last != result::WrongPassword && m_events.finished) {
        m_events.finished(last);
    }
}

std::int32_t ScanRun::runStep(ScanStep step)
{
    // Each category reads within limits of its own: reaching them ends this category only.
    const ReadScope reading(&m_readStop, m_readLimits);
    ScanResults& r = m_results;
    switch (step) {
    case ScanStep::CameraRollAndPhotoStream:
        return m_source->scanCameraRollAndPhotoStream(r.cameraRoll, r.photoStream);
    case ScanStep::Messages: {
        const std::int32_t read = m_source->scanMessages(r.conversations);
        r.messages = conversationList(r.conversations);
        m_unrecoveredDeletedMessages = m_source->unrecoveredDeletedMessages();
        m_recoveredDeletedMessages = m_source->recoveredDeletedMessages();
        return read;
    }
    case ScanStep::MessageAttachments: {
        const std::int32_t read = m_source->scanMessageAttachments(r.messageAttachments);
        r.messageAttachmentOwners = attachmentOwners(r.messageAttachments, r.conversations);
        return read;
    }
    case ScanStep::Contacts: {
        const std::int32_t read = m_source->scanContacts(r.contacts);
        orderContacts(r.contacts);
        return read;
    }
    case ScanStep::CallHistory: {
        const std::int32_t read = m_source->scanCallHistory(r.calls);
        orderCalls(r.calls);
        return read;
    }
    case ScanStep::Notes: {
        const std::int32_t read = m_source->scanNotes(r.notes);
        orderNotes(r.notes);
        return read;
    }
    case ScanStep::AppFiles: {
        const std::int32_t read = m_source->scanAppFiles(r.appFiles);
        splitAppFiles(r.appFiles, r.appPhotos, r.appVideos);
        return read;
    }
    case ScanStep::WhatsAppChats: {
        const std::int32_t read = m_source->scanWhatsAppChats(r.whatsAppChats);
        r.whatsAppConversations = conversationList(r.whatsAppChats);
        return read;
    }
    case ScanStep::WhatsAppAttachments: {
        const std::int32_t read = m_source->getWhatsAppAttachments(r.whatsAppAttachments);
        r.whatsAppAttachmentOwners = attachmentOwners(r.whatsAppAttachments, r.whatsAppChats);
        return read;
    }
    case ScanStep::Voicemail: {
        const std::int32_t read = m_source->scanVoicemails(r.voicemails);
        orderVoicemails(r.voicemails);
        return read;
    }
    case ScanStep::Reminders: {
        const std::int32_t read = m_source->scanReminders(r.reminders);
        orderReminders(r.reminders);
        return read;
    }
    case ScanStep::Calendar: {
        const std::int32_t read = m_source->scanCalendar(r.calendarEvents);
        orderCalendarEvents(r.calendarEvents);
        return read;
    }
    case ScanStep::VoiceMemos: {
        const std::int32_t read = m_source->scanVoiceMemos(r.voiceMemos);
        orderVoiceMemos(r.voiceMemos);
        return read;
    }
    case ScanStep::Safari: {
        const std::int32_t read = m_source->scanSafari(r.safariBookmarks, r.safariHistory);
        orderSafariBookmarks(r.safariBookmarks);
        orderSafariHistory(r.safariHistory);
        return read;
    }
    case ScanStep::AppDocuments:
        return m_source->getAppDocuments(r.appDocuments);
    }
    return result::Success;
}

std::optional<std::int32_t> ScanRun::categoryResult(ItemKind kind) const
{
    std::lock_guard lock(m_statisticsLock);
    return m_categoryResults[static_cast<std::size_t>(kind)];
}

std::vector<DatabaseReading> ScanRun::unreadDatabases() const
{
    std::lock_guard lock(m_statisticsLock);
    return m_unread;
}

void ScanRun::collectUnread(std::int32_t stepResult)
{
    const std::vector<DatabaseReading> readings = m_source->databaseReadings();
    if (stepResult != result::Stopped) {
        for (std::size_t index = m_readingsSeen; index < readings.size(); ++index) {
            if (readings[index].result != result::Success && readings[index].result != result::Stopped) {
                m_unread.push_back(readings[index]);
            }
        }
    }
    m_readingsSeen = readings.size();
}

std::vector<ItemKind> ScanRun::countStep(ScanStep step, std::int32_t stepResult)
{
    const ScanResults& r = m_results;
    std::vector<ItemKind> filled;
    const auto add = [&](ItemKind kind, const std::vector<ItemSpec>& specs) {
        m_categoryResults[static_cast<std::size_t>(kind)] = stepResult;
        m_statistics.addCategory(kind, specs);
        if (!specs.empty()) {
            filled.push_back(kind);
        }
    };
    switch (step) {
    case ScanStep::CameraRollAndPhotoStream:
        add(ItemKind::CameraRoll, cameraRollSpecs(r.cameraRoll));
        add(ItemKind::PhotoStream, mediaSpecs(r.photoStream));
        break;
    case ScanStep::Messages:
        add(ItemKind::Messages,
            recordSpecs(r.messages, [](const MessageRecord& m) { return textSize(m.text); }));
        break;
    case ScanStep::MessageAttachments:
        add(ItemKind::MessagesAttachments, mediaSpecs(r.messageAttachments));
        break;
    case ScanStep::Contacts:
        add(ItemKind::Contacts, recordSpecs(r.contacts, [](const ContactRecord& c) {
                return textSize(c.name) + textSize(c.phone);
            }));
        break;
    case ScanStep::CallHistory:
        add(ItemKind::CallHistory, recordSpecs(r.calls, [](const CallRecord& c) {
                return textSize(c.contactName) + textSize(c.address);
            }));
        break;
    case ScanStep::Notes:
        add(ItemKind::Notes, recordSpecs(r.notes, [](const NoteRecord& n) { return textSize(n.body); }));
        break;
    case ScanStep::AppFiles:
        add(ItemKind::AppPhotos, appFileSpecs(r.appPhotos));
        add(ItemKind::AppVideos, appFileSpecs(r.appVideos));
        break;
    case ScanStep::WhatsAppChats:
        add(ItemKind::WhatsApp,
            recordSpecs(r.whatsAppConversations, [](const WhatsAppMessage& m) { return textSize(m.text); }));
        break;
    case ScanStep::WhatsAppAttachments:
        add(ItemKind::WhatsAppAttachments, mediaSpecs(r.whatsAppAttachments));
        break;
    case ScanStep::Voicemail:
        add(ItemKind::Voicemail, recordSpecs(r.voicemails, [](const VoicemailRecord& v) {
                return audioSize(v.audioPath, textSize(v.contactName) + textSize(v.sender));
            }));
        break;
    case ScanStep::Reminders:
        add(ItemKind::Reminders, recordSpecs(r.reminders, [](const ReminderRecord& reminder) {
                return textSize(reminder.title) + textSize(reminder.notes);
            }));
        break;
    case ScanStep::Calendar:
        add(ItemKind::Calendar, recordSpecs(r.calendarEvents, [](const CalendarEventRecord& event) {
                return textSize(event.title) + textSize(event.notes) + textSize(event.location);
            }));
        break;
    case ScanStep::VoiceMemos:
        add(ItemKind::VoiceMemos, recordSpecs(r.voiceMemos, [](const VoiceMemoRecord& memo) {
                return audioSize(memo.audioPath, textSize(memo.title));
            }));
        break;
    case ScanStep::Safari:
        add(ItemKind::SafariBookmark, safariSpecs(r.safariBookmarks, r.safariHistory));
        break;
    case ScanStep::AppDocuments:
        add(ItemKind::AppDocument, appFileSpecs(r.appDocuments));
        break;
    }
    return filled;
}

} // namespace lumidex
