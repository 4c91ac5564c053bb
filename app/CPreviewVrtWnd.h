// The preview pane of the scan page (virtual window "PreviewVtrWnd", the part "PreviewLayout"
// of "xml/PageScan.xml"). The scan page sets its mode and hands it the selected item: a note
// goes into "PreviewEdit" as coloured text, a conversation into "MessagesList" as chat bubbles,
// a contact as a card; a photo, sound or video is first copied to the work folder's temporary
// file (behind the progress window when it is larger than 64 KiB) and shown on the main
// window's preview-ready message: a photo in "PreviewEdit" (a HEIC or AVIF one decoded on a
// thread of its own, its thumbnail first; any other tried again every 100 ms, six times, while
// its file is not there; one that is there but cannot be decoded says so at once), a sound
// through "Player1" and a video through "Player", both beside the program and both inside the
// pane (a video's pictures on a surface of the pane, with play/pause, position, time and volume
// below it). A Live Photo shows its still, and "BtnPlayLive" plays its movie. A player that
// fails (missing, crashed, or ending without having played) puts "MSG1207" in the pane. A call
// shows its fields as text. The pane follows the selection: what it showed goes before anything
// else is shown, so no earlier item stays on view.
//
// A click on an attachment of a bubble ("BtnAttachment") shows that picture, video or sound in
// the text box the way a media item is shown, the conversation kept hidden where it was;
// "BtnBackToConversation" above the box brings the conversation back as it was left, and any
// other selection shows what it selects.
//
// A voicemail or voice memo plays as a sound does; one whose recording the backup lacks says so. An
// event, reminder, Safari bookmark or visited page, and an app's document, show as text in the
// note's look.
#pragma once

#include "app/PageHandler.h"
#include "app/PanePlayer.h"
#include "app/PictureLoader.h"
#include "records/Records.h"
#include "records/WhatsAppRecords.h"
#include "store/ItemKind.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumidex {
class BackupReader;
struct ScanResults;
} // namespace lumidex

namespace lumidex::toolkit {
class ListUI;
class RichEditUI;
class WindowImplBase;
} // namespace lumidex::toolkit

namespace lumidex::app {

class ChatBubbles;
class LanguageSettings;
class VideoPanel;

// Where a category's preview goes.
enum class PaneMode
{
    TextBox,
    List
};
PaneMode paneModeOf(ItemKind kind);
// Whether a category's items are shown as text alone (no picture, player or list), which reads
// the language's labels: a note, call, contact, event, reminder, Safari entry or document.
bool showsTextOnly(ItemKind kind);

class CPreviewVrtWnd : public PageHandler
{
public:
    static constexpr const char* virtualWindowName = "PreviewVtrWnd";
    // The pane shares its texts (the labels of the contact card) with the preview progress
    // window.
    static constexpr const char* sectionName = "PreviewProcessWnd";
    // The photo retry timer of "PreviewEdit": its id, its period and how many failed rounds end it.
    static constexpr int photoRetryTimer = 100;
    static constexpr int photoRetryMs = 100;
    static constexpr int photoRetryLimit = 5;
    // Files above this size are copied behind the progress window.
    static constexpr std::uint64_t quietCopyLimit = 65536;

    enum class PreviewKind
    {
        Nothing = 0,
        Photo = 1,
        Audio = 2,
        Video = 3
    };

    CPreviewVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts, BackupReader& reader);
    ~CPreviewVrtWnd() override;

    void initialise() override;
    void applyTexts() override;
    void notify(const toolkit::Notification& notification) override;

    // Shows or hides the pane; shown, the text box or the list is the one on view and the other
    // is emptied.
    void setMode(bool visible, bool textBox);
    // Empties both boxes, stops the photo retries and hides the pane.
    void clear();
    // Empties both boxes and drops whatever was still on its way to them (a photo's retries or
    // decoding, a copy's show step); the pane stays on view as it is.
    void emptyPane();

    // The preview of item `index` of category `kind` (as the item list tags its rows): for the
    // app categories, an index into the category's files; for Safari, its bookmarks and then its
    // history. The pane is emptied first: an index out of range leaves it empty.
    void preview(ItemKind kind, const ScanResults& results, std::size_t index);

    // A media item; a Live Photo's still also names its movie.
    void previewMedia(const std::string& path, const std::string& name, const std::string& motionPath = {},
                      const std::string& motionName = {});
    // Plays the movie of the Live Photo on view; nothing when none is.
    void playMotion();
    // Another category is on view: the Live Photo's movie is no longer offered.
    void forgetLivePhoto();
    void showNote(const NoteRecord& note);
    void showConversation(const std::vector<MessageRecord>& messages);
    void showConversation(const std::vector<WhatsAppMessage>& messages);
    void showContact(const ContactRecord& contact);
    void showCall(const CallRecord& call);
    // A recording of the backup in the sound player under `caption`; one the backup lacks (no
    // stored path) is said to be missing.
    void playRecording(const std::string& audioPath, const std::string& caption);
    // Shows attachment `index` of bubble `bubble` of the conversation on view in its place, when
    // it can be previewed; and the conversation again.
    void openAttachment(std::size_t bubble, std::size_t index);
    void backToConversation();
    bool attachmentShown() const { return m_attachmentShown; }

    // The main window's preview-ready message: shows the temporary file of the preview
    // `previewNumber`, unless a later preview has replaced it.
    void showPrepared(long long previewNumber);

    // The folder the players are in (ending in the separator): the program's own unless set
    // (tests set one with players of their own).
    void setPlayerFolder(std::string folder) { m_playerFolder = std::move(folder); }

    PreviewKind previewKind() const { return m_kind; }
    // Whether the photo on view came to be shown (its thumbnail at least), and whether the
    // picture itself is on view.
    bool pictureShown() const { return m_pictureShown; }
    bool pictureFinished() const { return m_pictureFinished; }
    const std::string& temporaryPath() const { return m_temporaryPath; }
    const PanePlayer& player() const { return m_player; }
    // The player's panel over the text box; null before initialise().
    VideoPanel* videoPanel() const { return m_videoPanel; }
    // Whether every bubble of the conversation on view has its measured height.
    bool conversationMeasured() const;

private:
    enum class PhotoInsert
    {
        Shown,
        NotThere, // the copy is missing or empty: tried again
        Undecodable
    };

    void copyStep();
    // Copies `source` for its preview, behind the progress window when it is large. Returns 0,
    // result::Stopped when the user cancelled, or the copy's error; `path` is the copy's.
    std::int32_t copyForPreview(const std::string& source, const std::string& name, std::string& path);
    void postPrepared(int delayMs);
    PhotoInsert insertPhoto();
    void photoRetry();
    void pictureDecoded(long long number, const media::Picture& picture, std::int32_t result, bool final,
                        int pictureWidth);
    // The copy of the photo never came.
    void showFileNotFound();
    void showCannotShowPicture();
    void showLiveButton(bool shown);
    void startVideoPlayer(const std::string& path);
    void startSoundPlayer(const std::string& path);
    void wirePlayer();
    void stopPlayer();
    void showCannotPlay();
    // Stops whatever media the text box shows and empties it.
    void dropMedia();
    void showBackButton(bool shown);

    toolkit::WindowImplBase& m_window;
    const LanguageSettings& m_texts;
    BackupReader& m_reader;
    toolkit::RichEditUI* m_edit = nullptr;
    toolkit::ListUI* m_list = nullptr;
    std::unique_ptr<ChatBubbles> m_bubbles;
    std::string m_playerFolder;

    std::string m_currentSource;
    std::string m_lastSource;
    std::string m_itemName;
    std::string m_motionPath;
    std::string m_motionName;
    bool m_attachmentShown = false; // an attachment stands in for the conversation on view
    bool m_pictureShown = false;
    bool m_pictureFinished = false;
    std::string m_temporaryPath;
    PreviewKind m_kind = PreviewKind::Nothing;
    int m_retryCount = 0;
    long long m_previewNumber = 0;
    PanePlayer m_player;
    VideoPanel* m_videoPanel = nullptr; // a child of the text box
    // A decoded picture queued to the window checks this before it touches the pane.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<PictureLoader> m_pictures;
};

} // namespace lumidex::app
