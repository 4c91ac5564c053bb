// The preview pane: its modes, the dispatch by category, the media copy and show steps, notes,
// bubbles and the contact card.
#include "app/CPreviewVrtWnd.h"

#include "app/AttachmentTile.h"
#include "app/CMessageBox.h"
#include "app/CPreviewProcessWnd.h"
#include "app/ChatBubbles.h"
#include "app/ContactCard.h"
#include "app/DocumentView.h"
#include "app/FrameSurface.h"
#include "app/ItemListRows.h"
#include "app/LanguageSettings.h"
#include "app/ListWords.h"
#include "app/MainMessages.h"
#include "app/NoteView.h"
#include "app/OrganizerView.h"
#include "app/PaneText.h"
#include "app/PlayerProcesses.h"
#include "app/PreviewColours.h"
#include "app/SafariView.h"
#include "app/SectionTexts.h"
#include "app/TextSection.h"
#include "app/VideoPanel.h"
#include "export/CallStatus.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "store/ScanResults.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/GuiThread.h"
#include "toolkit/ListUI.h"
#include "toolkit/RichEditUI.h"
#include "toolkit/WindowImplBase.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace lumidex::app {

namespace {

// Converts using the string's own length, so the text need not end at a NUL and any zero bytes
// inside it are kept.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control that the layout lacks is skipped without error, so callers can name layouts that a
// given window may not contain.
void setVisible(toolkit::WindowImplBase& window, const char* name, bool visible)
{
    if (toolkit::Control* control = window.findControl(QString::fromLatin1(name))) {
        control->setVisible(visible);
    }
}

// The kind of a temporary copy by its extension, in any case.
CPreviewVrtWnd::PreviewKind kindOfCopy(const std::string& path)
{
    // Only the text after the last dot counts, and it is lowered first: "IMG_01.JPG" gives "jpg"
    // and so Photo. A path with no dot gives an empty extension and Nothing, and so does an empty
    // path after a failed copy.
    const std::size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "jpg") {
        return CPreviewVrtWnd::PreviewKind::Photo;
    }
    if (extension == "wav") {
        return CPreviewVrtWnd::PreviewKind::Audio;
    }
    if (extension == "avi") {
        return CPreviewVrtWnd::PreviewKind::Video;
    }
    return CPreviewVrtWnd::PreviewKind::Nothing;
}

// The video player's command line after the program (the frame buffer is added by the player's
// starter): it is driven over its standard input; the picture keeps the file's own aspect.
QStringList videoArguments(const std::string& path)
{
    return {QStringLiteral("-control"), QStringLiteral("-lavdopts"), QStringLiteral("threads=4"),
            QString::fromStdString(path)};
}

// Room for one picture as large as the largest screen, so that the full screen is drawn sharp.
// The memory is only used as far as the surface is large.
std::size_t frameCapacity()
{
    // Never less than one full-HD picture and never more than 8192 by 8192. For example, a
    // 3840x2160 screen at ratio 1 gives 8,294,400 pixels, times 4 bytes = 33,177,600 bytes.
    constexpr qint64 fullHdPixels = 1920 * 1080;
    constexpr qint64 mostPixels = 8192 * 8192;
    qint64 pixels = fullHdPixels;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSize size = screen->size() * screen->devicePixelRatio();
        pixels = std::max(pixels, static_cast<qint64>(size.width()) * size.height());
    }
    return static_cast<std::size_t>(std::min(pixels, mostPixels)) * 4;
}

// An index past the end gives null, so a stale row index shows nothing instead of reading out of
// range.
template <typename Item>
const Item* itemAt(const std::vector<Item>& items, std::size_t index)
{
    return index < items.size() ? &items[index] : nullptr;
}

// Whether the preview copy is there to be decoded at all.
bool copyIsThere(const std::string& path)
{
    // A missing file (no size) and an empty file both count as not there. Callers use this to tell
    // "still being written or gone" apart from "present but not decodable".
    const std::optional<std::uint64_t> size = platform::fileSize(path);
    return size && *size > 0;
}

} // namespace

// Only the three chat and contact kinds draw into the list control; every other kind uses the rich
// edit. The return after the switch covers a value outside the enumeration.
PaneMode paneModeOf(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Messages:
    case ItemKind::WhatsApp:
    case ItemKind::Contacts:
        return PaneMode::List;
    case ItemKind::CallHistory:
    case ItemKind::CameraRoll:
    case ItemKind::PhotoStream:
    case ItemKind::AppPhotos:
    case ItemKind::AppVideos:
    case ItemKind::MessagesAttachments:
    case ItemKind::Notes:
    case ItemKind::WhatsAppAttachments:
    case ItemKind::Voicemail:
    case ItemKind::Reminders:
    case ItemKind::Calendar:
    case ItemKind::VoiceMemos:
    case ItemKind::SafariBookmark:
    case ItemKind::AppDocument:
        return PaneMode::TextBox;
    }
    return PaneMode::TextBox;
}

// The kinds whose preview is text the pane writes itself rather than a copied media file.
bool showsTextOnly(ItemKind kind)
{
    return kind == ItemKind::Notes || kind == ItemKind::CallHistory || kind == ItemKind::Contacts ||
        kind == ItemKind::Calendar || kind == ItemKind::Reminders || kind == ItemKind::SafariBookmark ||
        kind == ItemKind::AppDocument;
}

CPreviewVrtWnd::CPreviewVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts,
                               BackupReader& reader)
    : m_window(window)
    , m_texts(texts)
    , m_reader(reader)
    , m_playerFolder(platform::programFolder())
{
    // The loader calls back on its own thread. The weak pointer lets the queued call check that
    // the pane still exists before touching it.
    toolkit::WindowImplBase* owner = &m_window;
    std::weak_ptr<bool> alive = m_alive;
    m_pictures = std::make_unique<PictureLoader>(
        [this, owner, alive](long long number, media::Picture picture, std::int32_t result, bool final,
                             int pictureWidth) {
            // On the loader's thread: the pane belongs to the GUI thread.
            auto shared = std::make_shared<media::Picture>(std::move(picture));
            toolkit::queueToGuiThread(*owner, [this, alive, number, shared, result, final, pictureWidth] {
                if (alive.lock()) {
                    pictureDecoded(number, *shared, result, final, pictureWidth);
                }
            });
        });
}

// The player is ended and reaped (m_player) before the bubbles and the window go.
CPreviewVrtWnd::~CPreviewVrtWnd() = default;

void CPreviewVrtWnd::initialise()
{
    // Either control may be absent from the layout. Every later method checks m_edit and m_list
    // for null, and the bubbles and video panel exist only when their host control was found.
    m_edit = m_window.find<toolkit::RichEditUI>(QStringLiteral("PreviewEdit"));
    m_list = m_window.find<toolkit::ListUI>(QStringLiteral("MessagesList"));
    if (m_list != nullptr) {
        m_bubbles = std::make_unique<ChatBubbles>(*m_list);
    }
    if (m_edit != nullptr) {
        m_videoPanel = new VideoPanel(*m_edit);
        // wirePlayer dereferences m_videoPanel, so it may only run once the panel exists.
        wirePlayer();
    }
    applyTexts();
}

void CPreviewVrtWnd::wirePlayer()
{
    // Panel buttons (pause toggle, seek, volume) drive the player. The player's reports update the
    // panel's time, pause state and picture, and the surface's size reports tell the player what
    // frame size to produce.
    m_videoPanel->setRequests(VideoPanel::Requests {
        [this] { m_player.setPaused(!m_player.isPaused()); },
        [this](double seconds) { m_player.seek(seconds); },
        [this](int percent) { m_player.setVolume(percent); },
    });
    m_videoPanel->surface().setSizeReport(
        [this](int width, int height) { m_player.setFrameSize(width, height); });
    m_player.setReports(PanePlayer::Reports {
        [this](double position, double duration) { m_videoPanel->setTime(position, duration); },
        [this](bool paused) { m_videoPanel->setPaused(paused); },
        nullptr,
        [this](const QImage& picture) { m_videoPanel->surface().showPicture(picture); },
        [this](bool played) {
            // A run that ends unplayed shows the problem text in the panel; a normal end leaves it
            // as it is.
            if (!played) {
                showCannotPlay();
            }
        },
    });
}

void CPreviewVrtWnd::applyTexts()
{
    if (toolkit::Control* pane = m_window.findControl(QStringLiteral("PreviewLayout"))) {
        applySectionTexts(*pane, m_texts.section(sectionName));
    }
    // Message keys are looked up in the current language each time texts are applied, so calling
    // this again after a language change refreshes the panel and bubble words.
    const auto message = [this](const char* key) { return QString::fromStdString(m_texts.message(key)); };
    if (m_videoPanel != nullptr) {
        m_videoPanel->setTexts(
            {message("MSG1511"), message("MSG1512"), message("MSG1513"), message("MSG1514")});
    }
    if (m_bubbles) {
        m_bubbles->setWords({message("MSG1515"), message("MSG1516"), message("MSG1517"), message("MSG1518"),
                             decimalMarkOf(m_texts)});
    }
}

void CPreviewVrtWnd::notify(const toolkit::Notification& notification)
{
    // The retry timer is recognised by both its id and the control it runs on, so a timer with the
    // same id on another control is ignored.
    if (notification.type == toolkit::events::timer && notification.wParam == photoRetryTimer &&
        notification.controlName == QLatin1String("PreviewEdit")) {
        photoRetry();
    } else if (notification.type == toolkit::events::click &&
               notification.controlName == QLatin1String("BtnPlayLive")) {
        playMotion();
    } else if (notification.type == toolkit::events::click &&
               notification.controlName == QLatin1String(AttachmentTile::controlName) && m_bubbles) {
        // Once the click is over: the tile that sent it goes with the conversation's rows.
        const unsigned long long conversation = m_bubbles->conversationNumber();
        const auto bubble = static_cast<std::size_t>(notification.wParam);
        const auto index = static_cast<std::size_t>(notification.lParam);
        QTimer::singleShot(0, &m_window, [this, conversation, bubble, index] {
            if (m_bubbles && m_bubbles->conversationNumber() == conversation) {
                openAttachment(bubble, index);
            }
        });
    } else if (notification.type == toolkit::events::click &&
               notification.controlName == QLatin1String("BtnBackToConversation")) {
        backToConversation();
    }
}

void CPreviewVrtWnd::showBackButton(bool shown)
{
    setVisible(m_window, "ConversationBackLayout", shown);
}

void CPreviewVrtWnd::openAttachment(std::size_t bubble, std::size_t index)
{
    // Unknown indexes, attachments that don't open a preview, or a missing control end here with
    // nothing changed.
    const MessageAttachment* attachment = m_bubbles ? m_bubbles->attachment(bubble, index) : nullptr;
    if (attachment == nullptr || !opensPreview(*attachment) || m_edit == nullptr || m_list == nullptr) {
        return;
    }
    const std::string path = attachment->path;
    const std::string name = attachment->name;
    // The path and name were taken by value above, before dropMedia and the pane switch run.
    dropMedia();
    // The conversation stays in its list, only hidden, so that it comes back where it was left.
    m_list->Control::setVisible(false);
    m_edit->Control::setVisible(true);
    m_attachmentShown = true;
    showBackButton(true);
    previewMedia(path, name);
}

void CPreviewVrtWnd::backToConversation()
{
    // Only an attachment opened from a conversation has a conversation to return to; otherwise the
    // call does nothing.
    if (!m_attachmentShown || m_edit == nullptr || m_list == nullptr) {
        return;
    }
    dropMedia();
    m_attachmentShown = false;
    showBackButton(false);
    m_edit->Control::setVisible(false);
    m_list->Control::setVisible(true);
}

void CPreviewVrtWnd::showLiveButton(bool shown)
{
    setVisible(m_window, "LiveLayout", shown);
}

void CPreviewVrtWnd::forgetLivePhoto()
{
    // Clears the motion part of a live photo so the Live button cannot replay a file from an
    // earlier item.
    m_motionPath.clear();
    m_motionName.clear();
    showLiveButton(false);
}

void CPreviewVrtWnd::setMode(bool visible, bool textBox)
{
    auto* option = m_window.find<toolkit::OptionUI>(QStringLiteral("OptOnOffPreview"));
    // Hiding the pane touches only the layouts and the switch; the content stays until the pane is
    // shown again.
    if (!visible) {
        setVisible(m_window, "SwitchLayout", false);
        setVisible(m_window, "PreviewLayout", false);
        if (option != nullptr) {
            option->setSelected(false, false);
        }
        return;
    }
    setVisible(m_window, "SwitchLayout", true);
    setVisible(m_window, "PreviewLayout", true);
    if (option != nullptr) {
        option->setSelected(true, false);
    }
    showLiveButton(false);
    // Leaving an attachment view also drops its media and back button, so the new mode starts
    // without a player or picture from it.
    if (m_attachmentShown) {
        dropMedia();
        m_attachmentShown = false;
        showBackButton(false);
    }
    if (m_edit != nullptr) {
        m_edit->Control::setVisible(textBox);
    }
    if (m_list != nullptr) {
        m_list->Control::setVisible(!textBox);
    }
    // The control that is about to be hidden is emptied, so switching modes never leaves stale
    // bubbles or a stale picture behind.
    if (textBox) {
        if (m_bubbles) {
            m_bubbles->clear();
        }
        if (m_list != nullptr) {
            m_list->removeAll();
        }
    } else if (m_edit != nullptr) {
        m_edit->stopTimer(photoRetryTimer);
        m_edit->clearContent();
    }
}

// Empties both controls and all media; unlike clear it keeps the layouts visible and keeps
// m_lastSource.
void CPreviewVrtWnd::emptyPane()
{
    if (m_bubbles) {
        m_bubbles->clear();
    }
    if (m_list != nullptr) {
        m_list->removeAll();
    }
    m_attachmentShown = false;
    showBackButton(false);
    dropMedia();
}

void CPreviewVrtWnd::dropMedia()
{
    if (m_edit != nullptr) {
        m_edit->stopTimer(photoRetryTimer);
        m_edit->clearContent();
    }
    m_retryCount = 0;
    // The loader is cancelled and the player stopped, so no picture or frame from the old item is
    // drawn after this point.
    m_pictures->cancel();
    m_pictureShown = false;
    m_pictureFinished = false;
    stopPlayer();
    // A preview-ready message or a decoded picture still on its way belongs to the item before.
    ++m_previewNumber;
    forgetLivePhoto();
}

void CPreviewVrtWnd::clear()
{
    // emptyPane is followed by forgetting the last copied source and hiding both layouts.
    emptyPane();
    // A new scan may hold another file under the same path.
    m_lastSource.clear();
    setVisible(m_window, "SwitchLayout", false);
    setVisible(m_window, "PreviewLayout", false);
}

void CPreviewVrtWnd::preview(ItemKind kind, const ScanResults& results, std::size_t index)
{
    // Each item starts from an empty pane, so a branch that finds nothing leaves the pane blank.
    emptyPane();
    const auto media = [this](const auto* item) {
        if (item != nullptr) {
            previewMedia(item->path, item->name);
        }
    };
    switch (kind) {
    case ItemKind::CameraRoll:
        if (const MediaFileItem* item = itemAt(results.cameraRoll, index)) {
            // Camera roll items may carry a motion file, which makes them live photos with a Live
            // button.
            previewMedia(item->path, item->name, item->motionPath, item->motionName);
        }
        return;
    case ItemKind::PhotoStream:
        return media(itemAt(results.photoStream, index));
    case ItemKind::WhatsAppAttachments:
        return media(itemAt(results.whatsAppAttachments, index));
    case ItemKind::AppPhotos:
        return media(itemAt(results.appPhotos, index));
    case ItemKind::AppVideos:
        return media(itemAt(results.appVideos, index));
    case ItemKind::MessagesAttachments:
        return media(itemAt(results.messageAttachments, index));
    case ItemKind::Notes:
        if (const NoteRecord* note = itemAt(results.notes, index)) {
            showNote(*note);
        }
        return;
    case ItemKind::Messages:
        // The row holds a conversation's latest message; its handle id selects the whole
        // conversation. If the id is not in the map, nothing is shown.
        if (const MessageRecord* latest = itemAt(results.messages, index)) {
            const auto conversation = results.conversations.find(latest->handleId);
            if (conversation != results.conversations.end()) {
                showConversation(conversation->second);
            }
        }
        return;
    case ItemKind::WhatsApp:
        if (const WhatsAppMessage* latest = itemAt(results.whatsAppConversations, index)) {
            const auto chat = results.whatsAppChats.find(latest->chatSession);
            if (chat != results.whatsAppChats.end()) {
                showConversation(chat->second);
            }
        }
        return;
    case ItemKind::Contacts:
        if (const ContactRecord* contact = itemAt(results.contacts, index)) {
            showContact(*contact);
        }
        return;
    case ItemKind::CallHistory:
        if (const CallRecord* call = itemAt(results.calls, index)) {
            showCall(*call);
        }
        return;
    case ItemKind::Voicemail:
        if (const VoicemailRecord* voicemail = itemAt(results.voicemails, index)) {
            // The caption is the caller text and the date joined by two spaces.
            playRecording(voicemail->audioPath,
                          voicemailCaller(*voicemail, listWordsOf(m_texts)) + "  " + voicemail->dateText);
        }
        return;
    case ItemKind::VoiceMemos:
        if (const VoiceMemoRecord* memo = itemAt(results.voiceMemos, index)) {
            playRecording(memo->audioPath,
                          (memo->title.empty() ? memo->fileName : memo->title) + "  " + memo->dateText);
        }
        return;
    case ItemKind::Calendar:
        if (const CalendarEventRecord* event = itemAt(results.calendarEvents, index); event && m_edit) {
            showEventView(*m_edit, *event, m_texts);
        }
        return;
    case ItemKind::Reminders:
        if (const ReminderRecord* reminder = itemAt(results.reminders, index); reminder && m_edit) {
            showReminderView(*m_edit, *reminder, m_texts);
        }
        return;
    case ItemKind::SafariBookmark:
        if (m_edit == nullptr) {
            return;
        }
        // The rows list all bookmarks first and then the history. With 3 bookmarks, index 5 gives
        // history entry 2. The min keeps the subtraction from wrapping when the index is below the
        // bookmark count.
        if (const SafariBookmarkRecord* bookmark = itemAt(results.safariBookmarks, index)) {
            showBookmarkView(*m_edit, *bookmark, m_texts);
        } else if (const SafariHistoryRecord* visit = itemAt(
                       results.safariHistory, index - std::min(index, results.safariBookmarks.size()))) {
            showHistoryView(*m_edit, *visit, m_texts);
        }
        return;
    case ItemKind::AppDocument:
        if (const AppFileItem* document = itemAt(results.appDocuments, index); document && m_edit) {
            showDocumentView(*m_edit, *document, m_texts);
        }
        return;
    }
}

void CPreviewVrtWnd::playRecording(const std::string& audioPath, const std::string& caption)
{
    // A recording with no audio file gets its caption and the MSG1515 text in the edit instead of
    // a player.
    if (!audioPath.empty()) {
        previewMedia(audioPath, caption);
    } else if (m_edit != nullptr) {
        PaneTextWriter writer(*m_edit, false);
        writer.title(fromUtf8(caption));
        writer.detail({}, fromUtf8(m_texts.message("MSG1515")));
    }
}

void CPreviewVrtWnd::previewMedia(const std::string& path, const std::string& name,
                                  const std::string& motionPath, const std::string& motionName)
{
    // The motion fields are replaced even when empty, so an ordinary item clears a live photo's
    // motion file.
    m_currentSource = path;
    m_itemName = name;
    m_motionPath = motionPath;
    m_motionName = motionName;
    showLiveButton(false);
    // Selecting the same source again skips the copy and reposts, reusing the m_temporaryPath and
    // m_kind of the earlier copy. Failed and cancelled copies clear m_lastSource, so they are
    // always tried again.
    if (m_currentSource != m_lastSource) {
        m_lastSource = m_currentSource;
        copyStep();
    } else {
        postPrepared(0);
    }
}

std::int32_t CPreviewVrtWnd::copyForPreview(const std::string& source, const std::string& name,
                                            std::string& path)
{
    // A file whose size is unknown or at most quietCopyLimit is copied on this thread with no
    // progress window. Larger files go through the modal progress window.
    path.clear();
    const std::optional<std::uint64_t> size = platform::fileSize(source);
    if (!size || *size <= quietCopyLimit) {
        return m_reader.preparePreviewCopy(source, path, nullptr);
    }
    CPreviewProcessWnd dialog(m_texts, m_reader, source, name);
    dialog.create(&m_window, 500, 200);
    const int closed = dialog.showModal();
    // The worker must be joined before its path and result are read, as they are written on its
    // thread.
    dialog.endWorker();
    // Only a window closed with 1 means the copy finished. Cancel (2) and any other way of closing
    // count as Stopped, and no path is returned.
    if (closed != 1) {
        return result::Stopped;
    }
    path = dialog.temporaryPath();
    return dialog.copyResult();
}

void CPreviewVrtWnd::copyStep()
{
    // Any running player and player processes are ended before the copy starts.
    stopPlayer();
    endPlayerProcesses(m_playerFolder);
    std::string path;
    const std::int32_t result = copyForPreview(m_currentSource, m_itemName, path);
    if (result == result::Stopped) {
        // Cancelled: the pane stays as it was, and selecting the item again copies it again.
        m_lastSource.clear();
        return;
    }
    // On failure the path is emptied, so kindOfCopy gives Nothing and showPrepared draws no media.
    if (result != 0) {
        // Nothing of the file is left to show; the next selection tries again.
        path.clear();
        m_lastSource.clear();
        // Only a full disk is reported in a box; other errors just leave the pane empty.
        if (result == ENOSPC) {
            showMessageBox(m_texts, MessageBoxKind::Information, &m_window, std::nullopt,
                           QString::fromStdString(m_texts.message("MSG0904")), 550, 200);
        }
    }
    m_temporaryPath = path;
    m_kind = kindOfCopy(path);
    // The player before has been ended and reaped: the next may start at once.
    postPrepared(0);
    m_currentSource.clear();
}

void CPreviewVrtWnd::postPrepared(int delayMs)
{
    // Each post gets a fresh number, and only the latest one is drawn by showPrepared.
    const long long number = ++m_previewNumber;
    if (delayMs == 0) {
        m_window.postMessage(mainMessages::previewReady, number);
        return;
    }
    toolkit::WindowImplBase* window = &m_window;
    // The timer's context is the window, so a delayed post is dropped if the window is gone first.
    QTimer::singleShot(delayMs, window,
                       [window, number] { window->postMessage(mainMessages::previewReady, number); });
}

void CPreviewVrtWnd::showPrepared(long long previewNumber)
{
    // Messages from earlier posts, and panes without an edit, are ignored.
    if (previewNumber != m_previewNumber || m_edit == nullptr) {
        return;
    }
    m_edit->stopTimer(photoRetryTimer);
    m_edit->clearContent();
    m_pictureShown = false;
    m_pictureFinished = false;
    m_pictures->cancel();
    stopPlayer();
    switch (m_kind) {
    case PreviewKind::Photo:
        showLiveButton(!m_motionPath.empty());
        // HEIF pictures are decoded on the loader's thread and arrive in pictureDecoded under this
        // number. Other photos are inserted at once.
        if (media::isHeifFile(m_temporaryPath)) {
            m_pictures->load(m_temporaryPath, m_previewNumber);
            break;
        }
        switch (insertPhoto()) {
        case PhotoInsert::Shown:
            break;
        case PhotoInsert::Undecodable:
            showCannotShowPicture();
            break;
        case PhotoInsert::NotThere:
            // The copy is not on disk yet, so the retry count restarts and the timer polls for it.
            m_retryCount = 0;
            m_edit->startTimer(photoRetryTimer, photoRetryMs);
            break;
        }
        break;
    case PreviewKind::Audio:
        startSoundPlayer(m_temporaryPath);
        break;
    case PreviewKind::Video:
        startVideoPlayer(m_temporaryPath);
        break;
    case PreviewKind::Nothing:
        // An attachment the database calls a picture, video or sound that is none of them.
        if (m_attachmentShown) {
            m_edit->appendText(QString::fromStdString(m_texts.message("MSG1207")));
        }
        break;
    }
}

CPreviewVrtWnd::PhotoInsert CPreviewVrtWnd::insertPhoto()
{
    // An empty size, or a picture of at most 2 by 2 pixels, is treated as no picture. The file's
    // presence then decides between "cannot decode" and "not there yet".
    const QSize shown = m_edit->insertPicture(QString::fromStdString(m_temporaryPath));
    if (shown.isEmpty() || (shown.width() <= 2 && shown.height() <= 2)) {
        m_edit->clearContent();
        return copyIsThere(m_temporaryPath) ? PhotoInsert::Undecodable : PhotoInsert::NotThere;
    }
    m_pictureShown = true;
    m_pictureFinished = true;
    return PhotoInsert::Shown;
}

void CPreviewVrtWnd::photoRetry()
{
    // The timer may still tick after the pane moved on to non-photo content; it just stops in that
    // case.
    if (m_kind != PreviewKind::Photo) {
        m_edit->stopTimer(photoRetryTimer);
        return;
    }
    switch (insertPhoto()) {
    case PhotoInsert::Shown:
        m_edit->stopTimer(photoRetryTimer);
        return;
    case PhotoInsert::Undecodable:
        m_edit->stopTimer(photoRetryTimer);
        showCannotShowPicture();
        return;
    case PhotoInsert::NotThere:
        break;
    }
    // The count goes up only on ticks that still find no file. With a limit of 3, ticks 1 to 3
    // keep waiting and tick 4 shows the not-found text.
    if (++m_retryCount > photoRetryLimit) {
        m_edit->stopTimer(photoRetryTimer);
        m_edit->clearContent();
        showFileNotFound();
    }
}

void CPreviewVrtWnd::pictureDecoded(long long number, const media::Picture& picture, std::int32_t result,
                                    bool final, int pictureWidth)
{
    // Pictures for an older item, or arriving after the pane left photo mode, are dropped.
    if (number != m_previewNumber || m_kind != PreviewKind::Photo || m_edit == nullptr) {
        return;
    }
    if (result == result::Success) {
        // This image only wraps the loader's pixel buffer, which is why a copy is taken before
        // anything is kept.
        const QImage image(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
                           QImage::Format_RGBA8888);
        // The pane keeps its own copy: the pixels go with this call. A thumbnail is shown as wide
        // as the picture will be, so that nothing moves when the picture comes.
        QImage shown = image.copy();
        // The room is the viewport width less the document margin on both sides. With an 800 px
        // viewport, a 4 px margin and a 3000 px picture, the wanted width is 792, so a 320 px
        // thumbnail is scaled up to 792.
        const int room =
            m_edit->viewport()->width() - 2 * static_cast<int>(m_edit->document()->documentMargin());
        const int wanted = std::min(room, pictureWidth);
        if (!final && shown.width() < wanted) {
            shown = shown.scaledToWidth(wanted, Qt::SmoothTransformation);
        }
        m_edit->clearContent();
        if (!m_edit->insertPicture(shown).isEmpty()) {
            m_pictureShown = true;
            // A thumbnail leaves m_pictureFinished false until the full picture replaces it.
            m_pictureFinished = final;
        }
        return;
    }
    // A thumbnail on view stays when the picture itself fails (it may be too large to decode).
    if (final && !m_pictureShown) {
        m_edit->clearContent();
        if (copyIsThere(m_temporaryPath)) {
            showCannotShowPicture();
        } else {
            showFileNotFound();
        }
    }
}

void CPreviewVrtWnd::showFileNotFound()
{
    m_edit->appendText(QString::fromStdString(m_texts.message("MSG1401")));
}

void CPreviewVrtWnd::showCannotShowPicture()
{
    m_edit->clearContent();
    m_edit->appendText(QString::fromStdString(m_texts.message("MSG1208")));
}

void CPreviewVrtWnd::playMotion()
{
    // Only a photo item that has a motion file can play it.
    if (m_motionPath.empty() || m_kind != PreviewKind::Photo) {
        return;
    }
    stopPlayer();
    endPlayerProcesses(m_playerFolder);
    std::string path;
    // The motion file is copied every time, since m_lastSource covers only the still picture.
    // m_kind stays Photo meanwhile.
    const std::int32_t result = copyForPreview(m_motionPath, m_motionName, path);
    if (result == result::Stopped) {
        return;
    }
    // A success that yields no path is reported as unplayable too.
    if (result != 0 || path.empty()) {
        if (result == ENOSPC) {
            showMessageBox(m_texts, MessageBoxKind::Information, &m_window, std::nullopt,
                           QString::fromStdString(m_texts.message("MSG0904")), 550, 200);
        } else {
            showCannotPlay();
        }
        return;
    }
    startVideoPlayer(path);
}

void CPreviewVrtWnd::startVideoPlayer(const std::string& path)
{
    if (m_videoPanel == nullptr) {
        return;
    }
    // The panel is shown first, and its surface's pixel size is handed to the player before start.
    // Later size changes reach the player through the report set in wirePlayer.
    m_videoPanel->showFor(true);
    const QSize pixels = m_videoPanel->surface().pixelSize();
    m_player.setFrameSize(pixels.width(), pixels.height());
    m_player.start(QString::fromStdString(platform::joinPath(m_playerFolder, "Player")), videoArguments(path),
                   true, frameCapacity());
}

void CPreviewVrtWnd::startSoundPlayer(const std::string& path)
{
    if (m_videoPanel == nullptr) {
        return;
    }
    // Sound uses the panel without video and with the item's name, and the player starts without a
    // frame buffer.
    m_videoPanel->showFor(false, fromUtf8(m_itemName));
    m_player.start(QString::fromStdString(platform::joinPath(m_playerFolder, "Player1")),
                   {QStringLiteral("-control"), QString::fromStdString(path)});
}

void CPreviewVrtWnd::stopPlayer()
{
    // Stopping also hides the panel, so the edit's own content is visible again.
    m_player.stop();
    if (m_videoPanel != nullptr) {
        m_videoPanel->hidePanel();
    }
}

void CPreviewVrtWnd::showCannotPlay()
{
    if (m_videoPanel != nullptr) {
        // When the player reports no sound output, MSG1521 is shown instead of the general
        // MSG1207.
        m_videoPanel->showProblem(
            QString::fromStdString(m_texts.message(m_player.lackedSoundOutput() ? "MSG1521" : "MSG1207")));
    }
}

void CPreviewVrtWnd::showNote(const NoteRecord& note)
{
    if (m_edit != nullptr) {
        showNoteView(*m_edit, note, m_texts.section(sectionName));
    }
}

void CPreviewVrtWnd::showConversation(const std::vector<MessageRecord>& messages)
{
    // Without a list there are no bubbles, and the conversation is not shown.
    if (!m_bubbles) {
        return;
    }
    const ListWords words = listWordsOf(m_texts);
    std::vector<ChatBubble> bubbles;
    // Bubbles keep the messages' order, one per message; the list is built in full and then handed
    // over in one call.
    bubbles.reserve(messages.size());
    for (const MessageRecord& message : messages) {
        bubbles.push_back(bubbleOf(message, words));
    }
    m_bubbles->show(conversationTitle(messages), std::move(bubbles));
}

void CPreviewVrtWnd::showConversation(const std::vector<WhatsAppMessage>& messages)
{
    if (!m_bubbles) {
        return;
    }
    const ListWords words = listWordsOf(m_texts);
    std::vector<ChatBubble> bubbles;
    bubbles.reserve(messages.size());
    for (const WhatsAppMessage& message : messages) {
        bubbles.push_back(bubbleOf(message, words));
    }
    m_bubbles->show(conversationTitle(messages), std::move(bubbles));
}

bool CPreviewVrtWnd::conversationMeasured() const
{
    // With no bubbles there is nothing to measure, so callers waiting for the measurement are not
    // held up.
    return !m_bubbles || m_bubbles->isMeasured();
}

void CPreviewVrtWnd::showContact(const ContactRecord& contact)
{
    if (m_list == nullptr) {
        return;
    }
    // The contact card is drawn into the same list as the bubbles, so they are cleared first.
    if (m_bubbles) {
        m_bubbles->clear();
    }
    showContactCard(*m_list, contact, m_texts.section(sectionName));
}

void CPreviewVrtWnd::showCall(const CallRecord& call)
{
    if (m_edit == nullptr) {
        return;
    }
    const TextSection& labels = m_texts.section(sectionName);
    const CallWords words = listWordsOf(m_texts).call;
    // A deleted call draws both labels and values in the deleted colour; otherwise labels and
    // values get their own colours.
    const QColor& colour = call.isDeleted != 0 ? previewColours::deleted : previewColours::label;
    const QColor& valueColour = call.isDeleted != 0 ? previewColours::deleted : previewColours::value;
    m_edit->appendText(QStringLiteral("  ---------------------------------------------------  \n"),
                       previewColours::separator);
    const std::pair<const char*, std::string> lines[] = {
        {"LblCallName", call.contactName},
        {"LblCallNumber", call.address},
        {"LblCallDate", call.dateText},
        {"LblCallType", callDirectionText(call, words)},
        {"LblCallDuration", callOutcomeText(call, words)},
    };
    // Each field is written as its label on one line, then the value indented by four spaces on
    // the next.
    for (const auto& [label, value] : lines) {
        m_edit->appendText(fromUtf8(labels.text(label)) + QStringLiteral("\n"), colour);
        m_edit->appendText(QStringLiteral("    ") + fromUtf8(value) + QStringLiteral("\n"), valueColour);
    }
}

} // namespace lumidex::app
