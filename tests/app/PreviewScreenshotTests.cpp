// Screenshots of every kind of preview for review, in English and in German: a note, a
// conversation of messages and one of WhatsApp with a deleted message, a conversation's
// attachments in its bubbles and one of them opened, a contact card, a photo,
// the progress window of a large copy, and the boxes of a video that cannot be played and of a
// file too large for the free space. They are written into the build folder (screenshots/).
#include "app/AttachmentTile.h"
#include "app/CPreviewVrtWnd.h"
#include "app/FrameSurface.h"
#include "app/VideoPanel.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/app/PreviewTestSupport.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/RichEditUI.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace lumidex::app {
namespace {

using namespace testing;
using toolkit::ModalTestHook;

// Each test runs once per language string passed by INSTANTIATE_TEST_SUITE_P, and every screenshot
// name gets a per-language suffix, so the English and German runs write separate files into the
// same folder.
class PreviewScreenshots : public ::testing::TestWithParam<const char*>
{
protected:
    // The steps run in a fixed order. The shipped language files are copied before setLanguage
    // picks the one named by the parameter. The window is shown before its controls are looked up.
    // Events are run last so the pane is laid out before any test grabs it.
    void SetUp() override
    {
        program.copyShippedLanguages();
        program.texts().setLanguage(GetParam());
        // For "German" the suffix is "_german.png", so "preview_note" is saved as
        // "preview_note_german.png".
        suffix = QStringLiteral("_%1.png").arg(QString::fromLatin1(GetParam()).toLower());
        window = showMainWindow(program.texts());
        // Switching to tab 1, hiding the phone info and showing the data list puts the preview
        // pane in view for the grabs.
        window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->selectItem(1);
        window->findControl(QStringLiteral("iPhoneInfoLayout"))->setVisible(false);
        window->findControl(QStringLiteral("DataListLayout"))->setVisible(true);
        // writeTestPlayers returns the folder with a trailing separator, holding a "Player" and a
        // "Player1" that both run the scripted playing behaviour.
        window->previewPane().setPlayerFolder(writeTestPlayers(program / "players"));
        runPendingEvents();
    }
    // The window goes first and the modal hook is reset after it, so the next test starts from the
    // hook's reset state.
    void TearDown() override
    {
        window.reset();
        ModalTestHook::reset();
    }
    // The window is grabbed into a PNG file under the screenshot folder, which is created if
    // missing. A failed save is only an EXPECT, so the remaining screenshots of the test are still
    // taken.
    void save(QWidget& shown, const char* name)
    {
        const QString folder = QStringLiteral(LUMIDEX_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString file = folder + QLatin1Char('/') + QString::fromLatin1(name) + suffix;
        EXPECT_TRUE(shown.grab().save(file)) << file.toStdString();
    }
    // Writes `bytes` into the program's "stored" folder under `name`, creating the folder first,
    // and returns that path. Calling it twice with the same name overwrites the earlier file.
    std::string stored(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(program / "stored");
        fixtures::writeFile(program / ("stored/" + name), bytes);
        return program / ("stored/" + name);
    }
    CPreviewVrtWnd& pane() { return window->previewPane(); }
    // The attachment tiles of the bubble rows on view.
    std::vector<const AttachmentTile*> tilesOnView() const
    {
        // The tiles come in the order of findChildren. AttachmentsInTheBubbles clicks the first of
        // them.
        std::vector<const AttachmentTile*> found;
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            // A row that left the view is hidden at once, and deleted later.
            const auto* tile = dynamic_cast<const AttachmentTile*>(widget);
            if (tile != nullptr && widget->isVisible()) {
                found.push_back(tile);
            }
        }
        return found;
    }

    TestProgram program;
    QString suffix;
    std::unique_ptr<CMainWnd> window;
};

// Every step shows a record, runs the pending events so the pane is laid out, and only then grabs
// the whole window.
TEST_P(PreviewScreenshots, EachKindOfPreview)
{
    pane().setMode(true, true);
    // The title holds an HTML tag and the body brace tags, a line break and a long line, so the
    // picture shows how the pane draws such text.
    pane().showNote(
        NoteRecord {0, "2024-01-02 03:04:05", "Shopping <b>list</b>",
                    "Milk, bread, {b}eggs{/b}\nand a very long line that wraps in the narrow pane"});
    runPendingEvents();
    save(*window, "preview_note");
    // The pane is emptied between the two notes, so the second grab starts from an empty pane.
    pane().emptyPane();
    pane().showNote(NoteRecord {1, "2024-01-03 03:04:05", "Deleted note", "This note was deleted."});
    runPendingEvents();
    save(*window, "preview_note_deleted");

    pane().setMode(true, false);
    pane().showConversation(std::vector<MessageRecord> {
        MessageRecord {0, 0, 1, 1, "2024-05-06 07:08:09", "+49 170 1234567", "Anna",
                       "Hi! Are we still on for tonight?"},
        MessageRecord {0, 1, 2, 1, "2024-05-06 07:09:10", "+49 170 1234567", "Anna",
                       "Yes, at eight.\n\nI'll bring the <b>tickets</b>."},
        MessageRecord {1, 0, 3, 1, "2024-05-06 07:10:11", "+49 170 1234567", "", "This message was deleted"},
        MessageRecord {0, 0, 4, 1, "2024-05-06 07:11:12", "+49 170 1234567", "Unknown", "See you!"},
    });
    runPendingEvents();
    save(*window, "preview_messages");

    // The sent and deleted messages are copies of the received one, so they share its date. The
    // deleted one has no sender name, only a push name.
    WhatsAppMessage received;
    received.dateText = "2024-07-08 09:10:11";
    received.senderName = "Ben";
    received.text = "Photo from the trip 📷";
    WhatsAppMessage sent = received;
    sent.isFromMe = 1;
    sent.text = "Lovely, thanks!";
    WhatsAppMessage deleted = received;
    deleted.isDeleted = 1;
    deleted.senderName.clear();
    deleted.pushName = "ben_w";
    deleted.text = "(deleted) Where are you?";
    pane().showConversation(std::vector<WhatsAppMessage> {received, sent, deleted});
    runPendingEvents();
    save(*window, "preview_whatsapp");

    // The other two messages are copies of this one, so all three carry the group flag and chat
    // name. Cara has an e-mail handle but no contact name, and the last one is marked as sent by
    // the user.
    MessageRecord fromBen {
        0, 0, 5, 40, "2024-05-07 18:00:00", "+49 151 2345678", "Ben", "Who is in for Saturday?"};
    fromBen.isGroup = 1;
    fromBen.chatName = "Climbing group";
    MessageRecord fromCara = fromBen;
    fromCara.contactName.clear();
    fromCara.handle = "cara@example.org";
    fromCara.text = "Me!";
    MessageRecord mine = fromBen;
    mine.isFromMe = 1;
    mine.text = "Count me in, I will bring the rope.";
    pane().showConversation(std::vector<MessageRecord> {fromBen, fromCara, mine});
    runPendingEvents();
    save(*window, "preview_group_chat");

    ContactRecord contact;
    contact.name = "Anna Schmidt";
    // Two numbers are given in one field, separated by a line break.
    contact.phone = "+49 170 1234567\n+49 30 7654321";
    contact.email = "anna@example.org";
    contact.organization = "Example GmbH";
    pane().showContact(contact);
    runPendingEvents();
    save(*window, "preview_contact");
    // This contact has an organization and a phone number but no name.
    ContactRecord company;
    company.organization = "Hillside Bakery";
    company.phone = "+49 30 1234567";
    pane().showContact(company);
    runPendingEvents();
    save(*window, "preview_contact_company");

    pane().setMode(true, true);
    // Pictures load without blocking, so the test waits for the pane to report a Photo. The ASSERT
    // stops the test on a timeout instead of saving a picture of the wrong state.
    pane().previewMedia(stored("photo", testJpeg(8000)), "IMG_0001.JPG");
    ASSERT_TRUE(
        runEventsUntil([this] { return pane().previewKind() == CPreviewVrtWnd::PreviewKind::Photo; }));
    runPendingEvents();
    save(*window, "preview_photo");

    // A HEIC Live Photo with its button, and a picture that cannot be decoded.
    fixtures::PictureOptions live;
    live.width = 480;
    live.height = 360;
    live.withThumbnail = true;
    // The HEIC is passed together with a MOV under a matching name, which is the pair that makes a
    // Live Photo.
    pane().previewMedia(stored("live", fixtures::makeHeic(live)), "IMG_0004.HEIC",
                        stored("movie", fixtures::sampleOfType("mov")), "IMG_0004.MOV");
    ASSERT_TRUE(runEventsUntil([this] { return pane().pictureFinished(); }));
    runPendingEvents();
    save(*window, "preview_live_photo");
    // The HEIC is cut short, so no picture appears. The test waits until the pane's text box holds
    // more than five characters, meaning a message has been written there.
    pane().previewMedia(stored("damaged", fixtures::heicCutShort()), "IMG_0005.HEIC");
    ASSERT_TRUE(runEventsUntil([this] {
        return window->find<toolkit::RichEditUI>(QStringLiteral("PreviewEdit"))->toPlainText().size() > 5;
    }));
    runPendingEvents();
    save(*window, "preview_picture_cannot_be_shown");
}

// A conversation's attachments in its bubbles, and one of them opened in the pane.
TEST_P(PreviewScreenshots, AttachmentsInTheBubbles)
{
    // An empty path leaves fileId and path unset, which gives an attachment with no file; the last
    // PDF message uses this. The size is set in every case.
    const auto attachment = [](const char* name, AttachmentKind kind, std::string path, std::uint64_t size) {
        MessageAttachment made;
        made.name = name;
        made.kind = kind;
        made.size = size;
        if (!path.empty()) {
            made.fileId = "0123456789abcdef0123456789abcdef01234567";
            made.path = std::move(path);
        }
        return made;
    };
    // Wraps the list in the shared pointer to a const vector that the attachments field holds.
    const auto listOf = [](std::vector<MessageAttachment> attachments) {
        return std::make_shared<const std::vector<MessageAttachment>>(std::move(attachments));
    };
    fixtures::PictureOptions photo;
    photo.width = 640;
    photo.height = 480;
    fixtures::PictureOptions portrait;
    portrait.width = 300;
    portrait.height = 400;
    MessageRecord withPhoto {
        0, 0, 1, 1, "2024-05-06 07:08:09", "+49 170 1234567", "Anna", "The view from the top!"};
    withPhoto.attachments = listOf({attachment("IMG_0001.JPG", AttachmentKind::Picture,
                                               stored("photo", fixtures::makeJpeg(photo)), 245760)});
    MessageRecord heicOnly {0, 0, 2, 1, "2024-05-06 07:09:10", "+49 170 1234567", "Anna", ""};
    heicOnly.attachments = listOf({attachment("IMG_0002.HEIC", AttachmentKind::Picture,
                                              stored("heic", fixtures::makeHeic(portrait)), 1843200)});
    MessageRecord sent {0, 1, 3, 1, "2024-05-06 07:15:00", "+49 170 1234567", "Anna", ""};
    sent.attachments = listOf({attachment("Audio Message.caf", AttachmentKind::Sound,
                                          stored("voice", fixtures::sampleOfType("caf")), 48213),
                               attachment("IMG_0003.MOV", AttachmentKind::Video,
                                          stored("video", fixtures::sampleOfType("mov")), 5242880)});
    MessageRecord files {0, 0, 4, 1, "2024-05-06 07:20:00", "+49 170 1234567", "Anna", "The tickets"};
    // The PDF file holds only its header text, and the HEIC after it has no file at all.
    files.attachments = listOf({attachment("Tickets for Saturday, both of us.pdf", AttachmentKind::Other,
                                           stored("pdf", "%PDF-1.4"), 183500),
                                attachment("IMG_2041.HEIC", AttachmentKind::Picture, {}, 2345678)});
    pane().setMode(true, false);
    pane().showConversation(std::vector<MessageRecord> {withPhoto, heicOnly, sent, files});
    // Returns false while any visible tile still has a thumbnail path but neither a thumbnail nor
    // a failure. Tiles with an empty thumbnail path never hold the wait, and when no tile is
    // visible it returns true at once.
    const auto thumbnailsDone = [this] {
        for (const AttachmentTile* tile : tilesOnView()) {
            if (!tile->thumbnailPath().empty() && !tile->hasThumbnail() && !tile->thumbnailFailed()) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(runEventsUntil(thumbnailsDone));
    runPendingEvents();
    save(*window, "preview_attachments");
    auto* list = window->find<toolkit::ListUI>(QStringLiteral("MessagesList"));
    QScrollBar* scrollBar = list->findChild<QAbstractScrollArea*>()->verticalScrollBar();
    // Scrolling to the end brings the later bubbles into view. Their tiles start loading
    // thumbnails of their own, so the wait is repeated before the next grab.
    scrollBar->setValue(scrollBar->maximum());
    runPendingEvents();
    ASSERT_TRUE(runEventsUntil(thumbnailsDone));
    save(*window, "preview_attachments_end");

    // The list goes back to the top so the first visible tile belongs to the first message.
    scrollBar->setValue(0);
    runPendingEvents();
    const std::vector<const AttachmentTile*> tiles = tilesOnView();
    // Guards front() below; without a visible tile there is nothing to click.
    ASSERT_FALSE(tiles.empty());
    // tilesOnView hands out const pointers, but QTest::mouseClick needs a modifiable widget.
    auto* first = const_cast<AttachmentTile*>(tiles.front());
    // The click lands in the middle of the tile, and the test then waits until the pane has
    // finished the picture it opened.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 2));
    ASSERT_TRUE(runEventsUntil([this] { return pane().pictureFinished(); }));
    runPendingEvents();
    save(*window, "preview_attachment_opened");
}

// A movie playing in the pane under its controls, drawn by the real player.
TEST_P(PreviewScreenshots, AMoviePlayingInThePane)
{
    // makeQuickTimeMovie needs ffmpeg, so without it the test is skipped rather than failed.
    if (!fixtures::haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg makes the movie";
    }
    // The folder's players become links to the real built players, so the frame is decoded for
    // real.
    useBuiltPlayers(program / "players");
    // The variable stays set until the end of the test, and the players read it when they start,
    // so it has to be set before previewMedia.
    const ScopedEnvironment headless("LUMIDEX_PLAYER_NULL_OUTPUT", "1");
    pane().setMode(true, true);
    pane().previewMedia(stored("movie", fixtures::makeQuickTimeMovie(4.0, 320, 240)), "IMG_0005.MOV");
    VideoPanel& panel = *pane().videoPanel();
    // The test waits until the surface holds a coloured frame, so a black or empty surface is not
    // grabbed.
    ASSERT_TRUE(runEventsUntil([&] { return hasColour(panel.surface().picture()); }));
    // After the click the test waits until the player reports that it is paused, so the grab
    // catches a steady frame.
    panel.playButton().click();
    ASSERT_TRUE(runEventsUntil([&] { return pane().player().isPaused(); }));
    runPendingEvents();
    save(*window, "preview_movie");
}

TEST_P(PreviewScreenshots, TheProgressWindowAndTheBoxes)
{
    // The copy waits until the progress window has been taken.
    std::atomic<bool> taken {false};
    // The free-space query blocks until the progress window has been grabbed. It checks every
    // millisecond and gives up after 10000 checks (about ten seconds), so the test cannot hang.
    // Answering nullopt gives no free-space figure. The flag is atomic because the answer sets it
    // and the query reads it.
    window->backupReader().setFreeSpaceQuery([&taken](const std::string&) -> std::optional<std::uint64_t> {
        for (int wait = 0; wait < 10000 && !taken.load(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    });
    // The next modal window, the copy's progress window, is grabbed. The flag is then set to let
    // the copy go on.
    ModalTestHook::setNextAnswer([this, &taken](toolkit::WindowImplBase& progress) {
        save(progress, "preview_progress");
        taken = true;
    });
    std::string video = fixtures::sampleOfType("mov");
    // The sample is cut or padded with 'v' to 300000 bytes, enough for the copy to show a progress
    // window.
    video.resize(300000, 'v');
    // The Silent player prints a line without "%" and exits with status 1, so the pane gets a file
    // it cannot play.
    useTestPlayer(program / "players", TestPlayer::Silent);
    pane().setMode(true, true);
    pane().previewMedia(stored("clip.mov", video), "clip.mov");
    // Waits until the queued answer has been used and the video panel shows its problem label.
    ASSERT_TRUE(runEventsUntil([this] {
        return ModalTestHook::pendingAnswers() == 0 && pane().videoPanel()->problemLabel().isVisible();
    }));
    runPendingEvents();
    // A file that cannot be played says so in the pane, not in a box.
    save(*window, "preview_cannot_play");

    // A free space of 10 bytes is less than the 8000-byte JPEG, so previewing it must bring up the
    // no-space box.
    window->backupReader().setFreeSpaceQuery(
        [](const std::string&) { return std::optional<std::uint64_t>(10); });
    // The box is grabbed and then closed with result 1.
    ModalTestHook::setNextAnswer([this](toolkit::WindowImplBase& box) {
        save(box, "preview_no_space");
        box.requestClose(1);
    });
    pane().previewMedia(stored("photo", testJpeg(8000)), "IMG_0001.JPG");
    runPendingEvents();
    // No answer may be left queued; otherwise the box never appeared.
    EXPECT_EQ(ModalTestHook::pendingAnswers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, PreviewScreenshots, ::testing::Values("English", "German"));

} // namespace
} // namespace lumidex::app
