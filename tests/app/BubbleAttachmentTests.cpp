// The attachments in the chat bubbles, in the real main window: a tile for each kind (thumbnails
// of JPEG and HEIC pictures, play buttons for sounds and videos, chips for other files and for
// what the backup lacks, places and contact cards), rows as high as their parts, a message
// without text showing only its attachments, a click opening the attachment in the pane and the
// way back to the conversation; and the thumbnails themselves: their size, the pictures that are
// never decoded, and the bounded cache.
#include "app/AttachmentTile.h"
#include "app/CPreviewVrtWnd.h"
#include "app/ChatBubbles.h"
#include "app/ThumbnailLoader.h"
#include "app/VideoPanel.h"
#include "store/ScanResults.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/app/PreviewTestSupport.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/RichEditUI.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

namespace lumidex::app {
namespace {

using namespace testing;
using toolkit::ModalTestHook;

// Builds an attachment whose device path always ends in its name; the fixed file id and the stored
// path are set only when a path is given, and the tests leave the path empty for an attachment the
// backup lacks, whose chip then reads "Not in the backup".
MessageAttachment attachment(std::string name, AttachmentKind kind, std::string path = {},
                             std::uint64_t size = 0)
{
    MessageAttachment made;
    made.name = std::move(name);
    made.kind = kind;
    made.size = size;
    made.devicePath = "~/Library/SMS/Attachments/00/00/" + made.name;
    if (!path.empty()) {
        made.fileId = "0123456789abcdef0123456789abcdef01234567";
        made.path = std::move(path);
    }
    return made;
}

// Wraps the attachments in the shared, read-only list type that both MessageRecord and
// WhatsAppMessage hold, so the same helper serves both kinds of conversation.
AttachmentList listOf(std::vector<MessageAttachment> attachments)
{
    return std::make_shared<const std::vector<MessageAttachment>>(std::move(attachments));
}

// Every message gets the same date, number and name; fromMe becomes 1 or 0 in the record's second
// field, which decides whether the bubble counts as sent and keeps to the right.
MessageRecord message(int row, bool fromMe, std::string text, std::vector<MessageAttachment> attachments)
{
    MessageRecord made {0,      fromMe ? 1 : 0, row, 1, "2024-05-06 07:08:09", "+49 170 1234567",
                        "Anna", std::move(text)};
    made.attachments = listOf(std::move(attachments));
    return made;
}

// Each test runs against a real main window whose preview pane shows the conversation as a list of
// bubble rows; the helpers below find rows, tiles and named controls inside it.
class BubbleAttachments : public ::testing::Test
{
protected:
    // The languages are copied before the window is made from program.texts(); tab 1 is selected
    // and the info layout swapped for the data list so the pane and its list are on view, and the
    // test players written under program/players stand in for a media player.
    void SetUp() override
    {
        program.copyShippedLanguages();
        window = showMainWindow(program.texts());
        window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->selectItem(1);
        window->findControl(QStringLiteral("iPhoneInfoLayout"))->setVisible(false);
        window->findControl(QStringLiteral("DataListLayout"))->setVisible(true);
        runPendingEvents();
        pane().setPlayerFolder(writeTestPlayers(program / "players"));
    }
    // The window goes before the modal hook is reset, so the next test starts with neither a
    // window nor hook state left from this one.
    void TearDown() override
    {
        window.reset();
        ModalTestHook::reset();
    }

    CPreviewVrtWnd& pane() const { return window->previewPane(); }
    toolkit::ListUI& list() const { return *window->find<toolkit::ListUI>(QStringLiteral("MessagesList")); }
    toolkit::RichEditUI& edit() const
    {
        return *window->find<toolkit::RichEditUI>(QStringLiteral("PreviewEdit"));
    }
    // Creates program/stored if needed, writes the bytes there and returns the path that
    // attachments then point at.
    std::string stored(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(program / "stored");
        fixtures::writeFile(program / ("stored/" + name), bytes);
        return program / ("stored/" + name);
    }
    // The attachment tiles of bubble row `row`, in their order.
    std::vector<AttachmentTile*> tiles(int row) const
    {
        std::vector<AttachmentTile*> found;
        // A row's content is null while the row is not on view, so rows off screen give no tiles.
        if (QWidget* content = list().row(row).content) {
            for (QObject* child : content->children()) {
                if (auto* tile = dynamic_cast<AttachmentTile*>(child)) {
                    found.push_back(tile);
                }
            }
        }
        return found;
    }
    // Null when the row has no content or its root control has no child of that name.
    toolkit::Control* control(int row, const char* name) const
    {
        QWidget* content = list().row(row).content;
        toolkit::Control* root = content != nullptr ? toolkit::Control::of(content) : nullptr;
        return root != nullptr ? root->findControl(QString::fromLatin1(name)) : nullptr;
    }
    // Clicks the middle of the widget, where the whole tile reacts.
    static void clickOn(QWidget& widget)
    {
        QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(widget.width() / 2, widget.height() / 2));
    }
    // isVisible is true only when the widget and all its parents are shown, so a control inside a
    // hidden layout counts as not shown.
    bool shown(const char* name) const
    {
        const toolkit::Control* found = window->findControl(QString::fromLatin1(name));
        return found != nullptr && found->widget().isVisible();
    }

    // Moving to the maximum brings the last rows on view so their content and tiles are built; the
    // pending events let the list lay them out before the tests look.
    void scrollToEnd() const
    {
        QScrollBar* scrollBar = list().findChild<QAbstractScrollArea*>()->verticalScrollBar();
        scrollBar->setValue(scrollBar->maximum());
        runPendingEvents();
    }

    // A conversation of every kind: a JPEG with text, a HEIC alone, a voice message and a video
    // sent, a document, and a picture the backup lacks.
    void showEveryKind()
    {
        // A wide JPEG and a tall HEIC, so both orientations reach the thumbnail code.
        fixtures::PictureOptions wide;
        wide.width = 640;
        wide.height = 480;
        fixtures::PictureOptions tall;
        tall.width = 96;
        tall.height = 128;
        jpeg = stored("jpeg", fixtures::makeJpeg(wide));
        heic = stored("heic", fixtures::makeHeic(tall));
        voice = stored("voice", fixtures::sampleOfType("caf"));
        video = stored("video", fixtures::sampleOfType("mov"));
        pane().setMode(true, false);
        // Four messages; in the list they are rows 1 to 4, one row above them.
        pane().showConversation(std::vector<MessageRecord> {
            message(1, false, "Look at this",
                    {attachment("IMG_0001.JPG", AttachmentKind::Picture, jpeg, 30000)}),
            message(2, false, "", {attachment("IMG_0002.HEIC", AttachmentKind::Picture, heic, 2000)}),
            message(3, true, "",
                    {attachment("Audio Message.caf", AttachmentKind::Sound, voice, 2048),
                     attachment("clip.mov", AttachmentKind::Video, video, 1536)}),
            message(4, false, "The plan",
                    {attachment("plan.pdf", AttachmentKind::Other, stored("pdf", "%PDF-1.4"), 8),
                     attachment("IMG_2041.HEIC", AttachmentKind::Picture, {}, 2345678)}),
        });
        // Lets the rows be built and laid out before any test reads them.
        runPendingEvents();
    }

    TestProgram program;
    std::unique_ptr<CMainWnd> window;
    std::string jpeg;
    std::string heic;
    std::string voice;
    std::string video;
};

TEST_F(BubbleAttachments, EachKindShowsInItsBubbleAndPicturesGetTheirThumbnails)
{
    showEveryKind();
    // Four messages give five rows: one row sits above the messages, so tiles are looked up from
    // row 1.
    ASSERT_EQ(list().rowCount(), 5);
    ASSERT_EQ(tiles(1).size(), 1u);
    ASSERT_EQ(tiles(2).size(), 1u);

    // Both pictures are decoded off the GUI thread, no larger than a tile.
    AttachmentTile& photo = *tiles(1)[0];
    AttachmentTile& heicPhoto = *tiles(2)[0];
    // The thumbnails arrive later from the background decoding, so the test runs events until both
    // tiles report one instead of checking at once.
    ASSERT_TRUE(runEventsUntil([&] { return photo.hasThumbnail() && heicPhoto.hasThumbnail(); }));
    EXPECT_EQ(photo.thumbnailPath(), jpeg);
    EXPECT_EQ(heicPhoto.thumbnailPath(), heic);
    EXPECT_EQ(photo.toolTip(), QStringLiteral("Show the picture"));
    // A second picture attachment with the same path but another name and no size gives the same
    // height, so the tile height of a picture does not hang on those two fields.
    EXPECT_EQ(photo.height(), attachmentTileHeight(attachment("x", AttachmentKind::Picture, jpeg)));
    // A message with text shows its bubble first, then its attachments.
    ASSERT_TRUE(control(1, "LblBubble")->widget().isVisible());
    EXPECT_EQ(control(1, "LblBubble")->text(), QStringLiteral("Look at this"));
    // The label's bottom lies above the tile's top, so the text comes first and the two do not
    // overlap.
    EXPECT_LT(control(1, "LblBubble")->widget().geometry().bottom(), photo.geometry().top());

    // Rows 3 and 4 have no content until they scroll on view.
    scrollToEnd();
    ASSERT_EQ(tiles(3).size(), 2u);
    ASSERT_EQ(tiles(4).size(), 2u);

    // Sizes are shown in binary units: 2048 bytes give "2.00 KB", 1536 give "1.50 KB", and 8 stay
    // "8 Bytes"; the attachment without a stored file shows "Not in the backup" in place of its
    // size. Only the sound and the video have a tooltip.
    const struct
    {
        AttachmentTile* tile;
        const char* first;
        const char* second;
        const char* tooltip;
    } chips[] = {
        {tiles(3)[0], "Audio Message.caf", "2.00 KB", "Play the sound"},
        {tiles(3)[1], "clip.mov", "1.50 KB", "Play the video"},
        {tiles(4)[0], "plan.pdf", "8 Bytes", ""},
        {tiles(4)[1], "IMG_2041.HEIC", "Not in the backup", ""},
    };
    for (const auto& chip : chips) {
        SCOPED_TRACE(chip.first);
        EXPECT_EQ(chip.tile->firstLine(), QString::fromUtf8(chip.first));
        EXPECT_EQ(chip.tile->secondLine(), QString::fromUtf8(chip.second));
        EXPECT_EQ(chip.tile->toolTip(), QString::fromUtf8(chip.tooltip));
        EXPECT_TRUE(chip.tile->thumbnailPath().empty()) << "no thumbnail for a chip";
    }

    // A message without text shows only its attachments.
    EXPECT_FALSE(control(3, "LblBubble")->widget().isVisible());

    // Every row is as high as its header, its text and its tiles: nothing is cut or overlaps.
    for (int row = 1; row < list().rowCount(); ++row) {
        SCOPED_TRACE(row);
        QScrollBar* scrollBar = list().findChild<QAbstractScrollArea*>()->verticalScrollBar();
        scrollBar->setValue(scrollBar->value() + list().rowRect(row).top());
        runPendingEvents();
        ASSERT_NE(list().row(row).content, nullptr);
        const QRect rowRect(QPoint(0, 0), list().rowRect(row).size());
        int bottom = control(row, "LblHeader")->widget().geometry().bottom();
        if (control(row, "LblBubble")->widget().isVisible()) {
            const QRect text = control(row, "LblBubble")->widget().geometry();
            EXPECT_GT(text.height(), 20);
            EXPECT_GT(text.top(), bottom);
            bottom = text.bottom();
        }
        for (AttachmentTile* tile : tiles(row)) {
            EXPECT_GE(tile->geometry().top(), bottom + attachmentTileGap);
            EXPECT_EQ(tile->height(), tile->hints().height);
            bottom = tile->geometry().bottom();
            EXPECT_TRUE(rowRect.contains(tile->geometry())) << "inside its row";
        }
        EXPECT_EQ(rowRect.bottom() - bottom, 4) << "the row's own padding below the last part";
    }
    // Sent ones keep to the right.
    EXPECT_GT(tiles(3)[0]->geometry().left(), tiles(4)[0]->geometry().left());
}

// The language changes and reapplyTextsMessage is posted; the rows on view are rebuilt with the
// German words and keep their two tiles each.
TEST_F(BubbleAttachments, TheTilesOnViewTakeTheWordsOfAnotherLanguage)
{
    showEveryKind();
    scrollToEnd();
    ASSERT_EQ(tiles(4).size(), 2u);
    ASSERT_EQ(tiles(4)[1]->secondLine(), QStringLiteral("Not in the backup"));
    program.texts().setLanguage("German");
    window->postMessage(CMainWnd::reapplyTextsMessage);
    runPendingEvents();
    ASSERT_EQ(tiles(4).size(), 2u);
    EXPECT_EQ(tiles(4)[1]->secondLine(), QStringLiteral("Nicht im Backup"));
    ASSERT_EQ(tiles(3).size(), 2u);
    EXPECT_EQ(tiles(3)[0]->toolTip(), QStringLiteral("Ton abspielen"));
    EXPECT_EQ(tiles(3)[1]->toolTip(), QStringLiteral("Video abspielen"));
}

TEST_F(BubbleAttachments, SharedPlacesShowTheirCoordinatesAndContactCardsTheirName)
{
    // Five decimals with the sign kept: 48.8566 gives "48.85660" and -70.25 gives "-70.25000".
    EXPECT_EQ(coordinatesText(48.8566, 2.3522), QStringLiteral("48.85660, 2.35220"));
    EXPECT_EQ(coordinatesText(-33.9, -70.25), QStringLiteral("-33.90000, -70.25000"));

    MessageAttachment place = attachment("Eiffel Tower", AttachmentKind::Location);
    place.latitude = 48.8584;
    place.longitude = 2.2945;
    // A copy without a name shows its coordinates as its first line instead.
    MessageAttachment unnamedPlace = place;
    unnamedPlace.name.clear();
    MessageAttachment card = attachment("card.vcf", AttachmentKind::Contact);
    card.contactCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Martin;Chloé;;;\r\nFN:Chloé Martin\r\nEND:VCARD";
    // A WhatsApp message is used here, so the tiles serve that conversation type too; its one
    // message is row 1.
    WhatsAppMessage shared;
    shared.dateText = "2024-07-08 09:10:11";
    shared.senderName = "Ben";
    shared.attachments = listOf({place, unnamedPlace, card});
    pane().setMode(true, false);
    pane().showConversation(std::vector<WhatsAppMessage> {shared});
    runPendingEvents();
    ASSERT_EQ(tiles(1).size(), 3u);
    EXPECT_EQ(tiles(1)[0]->firstLine(), QStringLiteral("Eiffel Tower"));
    EXPECT_EQ(tiles(1)[0]->secondLine(), QStringLiteral("48.85840, 2.29450"));
    EXPECT_EQ(tiles(1)[1]->firstLine(), QStringLiteral("48.85840, 2.29450"));
    EXPECT_EQ(tiles(1)[2]->firstLine(), QStringLiteral("Chloé Martin"));
    // A contact card shows the card's FN name and has no tooltip, as it has nothing to open.
    EXPECT_EQ(tiles(1)[2]->toolTip(), QString()) << "nothing to open";
}

TEST_F(BubbleAttachments, AClickOpensTheAttachmentAndTheButtonBringsTheConversationBackWhereItWas)
{
    // The test player reports itself playing, so the checks below on the pane's player can succeed
    // without a real player.
    useTestPlayer(program / "players", TestPlayer::Playing);
    showEveryKind();
    ASSERT_FALSE(shown("ConversationBackLayout"));

    clickOn(*tiles(1)[0]);
    ASSERT_TRUE(runEventsUntil([this] { return pane().pictureShown(); }));
    EXPECT_TRUE(pane().attachmentShown());
    EXPECT_EQ(pane().previewKind(), CPreviewVrtWnd::PreviewKind::Photo);
    // The pane shows a copy of the stored file at its temporary path, byte for byte the same.
    EXPECT_EQ(fixtures::readFile(pane().temporaryPath()), fixtures::readFile(jpeg));
    EXPECT_TRUE(edit().isVisible());
    EXPECT_FALSE(list().widget().isVisible());
    EXPECT_TRUE(shown("ConversationBackLayout"));
    EXPECT_EQ(window->findControl(QStringLiteral("BtnBackToConversation"))->text(),
              QStringLiteral("Back to the conversation"));
    // The list is hidden while the attachment shows but keeps its rows, which is what lets the
    // button bring the conversation back where it was.
    EXPECT_EQ(list().rowCount(), 5) << "the conversation waits, hidden";

    window->find<toolkit::ButtonUI>(QStringLiteral("BtnBackToConversation"))->performClick();
    runPendingEvents();
    EXPECT_FALSE(pane().attachmentShown());
    EXPECT_FALSE(shown("ConversationBackLayout"));
    EXPECT_TRUE(list().widget().isVisible());
    EXPECT_FALSE(edit().isVisible());
    // Going back clears the edit as well as hiding it.
    EXPECT_TRUE(edit().toPlainText().isEmpty());

    // A voice message plays in the pane, a video too; going back ends the player.
    clickOn(*tiles(3)[0]);
    ASSERT_TRUE(runEventsUntil([this] { return pane().player().isPlaying(); }));
    // The sound is played from tmp.wav in the work folder, with "-control" ahead of the path.
    EXPECT_EQ(readArguments(program / "players", "Player1"),
              (std::vector<std::string> {"-control", window->backupReader().workFolder() + "tmp.wav"}));
    window->find<toolkit::ButtonUI>(QStringLiteral("BtnBackToConversation"))->performClick();
    runPendingEvents();
    EXPECT_FALSE(pane().player().isRunning());
    EXPECT_FALSE(pane().videoPanel()->isVisible());
    ASSERT_EQ(tiles(3).size(), 2u);
    clickOn(*tiles(3)[1]);
    ASSERT_TRUE(runEventsUntil([this] { return pane().attachmentShown(); }));
    ASSERT_TRUE(runEventsUntil([this] { return pane().player().isPlaying(); }));
    EXPECT_EQ(pane().previewKind(), CPreviewVrtWnd::PreviewKind::Video);
    // A video is played from tmp.avi in the work folder, as the last argument.
    EXPECT_EQ(readArguments(program / "players").back(), window->backupReader().workFolder() + "tmp.avi");

    // Another conversation selected instead: it shows, and the button goes.
    pane().setMode(true, false);
    pane().preview(ItemKind::Messages, ScanResults {}, 0);
    pane().showConversation(std::vector<MessageRecord> {message(9, false, "Other", {})});
    runPendingEvents();
    EXPECT_FALSE(pane().attachmentShown());
    EXPECT_FALSE(shown("ConversationBackLayout"));
    EXPECT_FALSE(pane().player().isRunning());
    EXPECT_TRUE(list().widget().isVisible());
    EXPECT_EQ(list().rowCount(), 2);
}

TEST_F(BubbleAttachments, WhatCannotBePreviewedTakesNoClick)
{
    showEveryKind();
    scrollToEnd();
    ASSERT_EQ(tiles(4).size(), 2u);
    // Neither the document nor the missing picture opens anything, and the list stays on view.
    for (AttachmentTile* tile : tiles(4)) { // a document, and a picture the backup lacks
        clickOn(*tile);
        runPendingEvents();
        EXPECT_FALSE(pane().attachmentShown()) << tile->firstLine().toStdString();
        EXPECT_TRUE(list().widget().isVisible());
    }
    // No temporary picture is written for the missing one.
    EXPECT_FALSE(std::filesystem::exists(window->backupReader().workFolder() + "tmp.jpg"));
}

// Of 10,000 picture messages only the first 30 and the last 30 have files; the rest point at
// program/absent, which is never written.
TEST_F(BubbleAttachments, TenThousandPicturesDecodeOnlyWhatComesOnView)
{
    fixtures::PictureOptions small;
    const std::string picture = stored("picture", fixtures::makeJpeg(small));
    std::vector<MessageRecord> conversation;
    for (int index = 0; index < 10000; ++index) {
        // Each names a file of its own; only the ones near the ends exist.
        const bool exists = index < 30 || index >= 9970;
        const std::string path =
            exists ? stored("p" + std::to_string(index), fixtures::readFile(picture)) : program / "absent";
        // Messages alternate between sent and received, and every third has a caption, so the rows
        // differ in height.
        conversation.push_back(message(index, index % 2 == 0, index % 3 == 0 ? "caption" : "",
                                       {attachment("IMG.JPG", AttachmentKind::Picture, path, 1000)}));
    }
    pane().setMode(true, false);
    pane().showConversation(conversation);
    runPendingEvents();
    // 10,000 messages plus the row above them.
    ASSERT_EQ(list().rowCount(), 10001);
    const auto madeTiles = [this] {
        std::vector<AttachmentTile*> made;
        for (int row = 1; row < list().rowCount(); ++row) {
            if (list().row(row).content != nullptr) {
                for (AttachmentTile* tile : tiles(row)) {
                    made.push_back(tile);
                }
            }
        }
        return made;
    };
    ASSERT_FALSE(madeTiles().empty());
    // Only the rows on view are built, so fewer than 15 tiles exist at a time.
    EXPECT_LT(madeTiles().size(), 15u) << "only the rows on view have tiles";
    ASSERT_TRUE(runEventsUntil([&] {
        const std::vector<AttachmentTile*> made = madeTiles();
        return std::all_of(made.begin(), made.end(),
                           [](AttachmentTile* tile) { return tile->hasThumbnail(); });
    }));

    QScrollBar* scrollBar = list().findChild<QAbstractScrollArea*>()->verticalScrollBar();
    // The scroll bar moves to the end in 20 steps with a single event pass each, so thousands of
    // rows are passed without waiting for their pictures.
    for (int step = 1; step <= 20; ++step) {
        scrollBar->setValue(scrollBar->maximum() * step / 20);
        QCoreApplication::processEvents();
    }
    // Once the pane reports the conversation measured, the end is sought again, and row 10000, the
    // last one, must then have content.
    ASSERT_TRUE(runEventsUntil([this] { return pane().conversationMeasured(); }));
    scrollBar->setValue(scrollBar->maximum());
    runPendingEvents();
    ASSERT_NE(list().row(10000).content, nullptr);
    // The last rows' files exist, so their thumbnails must all arrive even though many rows passed
    // on the way.
    ASSERT_TRUE(runEventsUntil([&] {
        const std::vector<AttachmentTile*> made = madeTiles();
        return !made.empty() &&
            std::all_of(made.begin(), made.end(), [](AttachmentTile* tile) { return tile->hasThumbnail(); });
    })) << "the last rows' pictures come although thousands were passed on the way";
    EXPECT_LT(madeTiles().size(), 15u);
}

// The expected sizes fit a longest side of 160: 640 by 480 gives 160 by 120, 90 by 300 gives 48 by
// 160, a 64 by 48 picture is not enlarged, and the 128 by 96 HEIC turned by 90 degrees comes out
// 96 by 128. Everything that cannot be decoded gives a null image, compared as an empty size.
TEST(Thumbnails, AreNoLargerThanATileAndTurnedUprightAndWhatCannotBeDecodedGivesNone)
{
    fixtures::TempFolder folder;
    const auto file = [&](const std::string& name, const std::string& bytes) {
        fixtures::writeFile(folder / name, bytes);
        return folder / name;
    };
    fixtures::PictureOptions wide;
    wide.width = 640;
    wide.height = 480;
    fixtures::PictureOptions small;
    fixtures::PictureOptions turned;
    turned.width = 128;
    turned.height = 96;
    turned.rotation = 90;
    // A JPEG that says it is 60,000 pixels square: refused before anything is allocated for it.
    std::string huge = fixtures::makeJpeg(small);
    // The JPEG start-of-frame marker; five bytes on, past the segment length and the sample
    // precision, lie the height and the width, which the replacement overwrites.
    const std::size_t frame = huge.find("\xFF\xC0", 0, 2);
    ASSERT_NE(frame, std::string::npos);
    huge.replace(frame + 5, 4, std::string("\xEA\x60\xEA\x60", 4));
    const struct
    {
        std::string path;
        QSize size;
    } cases[] = {
        {file("wide.jpg", fixtures::makeJpeg(wide)), QSize(160, 120)},
        {file("small.jpg", fixtures::makeJpeg(small)), QSize(64, 48)},
        {file("tall.png", fixtures::makePng(90, 300)), QSize(48, 160)},
        {file("wide.heic", fixtures::makeHeic(wide)), QSize(160, 120)},
        {file("turned.heic", fixtures::makeHeic(turned)), QSize(96, 128)},
        {file("huge.jpg", huge), QSize()},
        {file("cut.heic", fixtures::heicCutShort()), QSize()},
        {file("declared.heic", fixtures::heicDeclaringSize(100000, 100000)), QSize()},
        {file("words.jpg", "no picture at all"), QSize()},
        {folder / "missing.jpg", QSize()},
    };
    for (const auto& each : cases) {
        const QImage picture = decodeThumbnail(each.path, ThumbnailLoader::longestSide);
        EXPECT_EQ(picture.isNull() ? QSize() : picture.size(), each.size) << each.path;
    }
}

// The callback runs under a mutex because the loader reports from its decoding, which runs off the
// GUI thread, while the test reads the list.
TEST(Thumbnails, TheLoaderReportsEachPictureOnceAndKeepsABoundedNumber)
{
    fixtures::TempFolder folder;
    fixtures::writeFile(folder / "one.jpg", fixtures::makeJpeg());
    std::mutex lock;
    std::vector<std::string> ready;
    ThumbnailLoader loader([&](const std::string& path) {
        std::lock_guard guard(lock);
        ready.push_back(path);
    });
    const auto readyCount = [&] {
        std::lock_guard guard(lock);
        return ready.size();
    };
    const auto waitFor = [&](std::size_t count) {
        return runEventsUntil([&] { return readyCount() >= count; });
    };
    loader.request(folder / "one.jpg");
    ASSERT_TRUE(waitFor(1));
    ASSERT_TRUE(loader.thumbnail(folder / "one.jpg").has_value());
    // The default JPEG is 64 by 48, below the bound, so it keeps its size.
    EXPECT_EQ(loader.thumbnail(folder / "one.jpg")->size(), QSize(64, 48));
    loader.request(folder / "one.jpg"); // known already: not decoded again
    EXPECT_FALSE(loader.thumbnail(folder / "nothing").has_value()) << "never asked for";

    // A picture that cannot be decoded is known too, as none; the oldest ones go past the bound.
    const std::size_t asked = ThumbnailLoader::cachedPictures + 20;
    for (std::size_t index = 0; index < asked; ++index) {
        loader.request(folder / ("absent" + std::to_string(index)));
        ASSERT_TRUE(waitFor(2 + index));
    }
    // One report for one.jpg, none for asking it again, and one for each absent file.
    EXPECT_EQ(readyCount(), asked + 1) << "each reported once";
    const std::optional<QImage> newest = loader.thumbnail(folder / ("absent" + std::to_string(asked - 1)));
    ASSERT_TRUE(newest.has_value());
    // A file that cannot be decoded is kept as a null image, which differs from not being known at
    // all.
    EXPECT_TRUE(newest->isNull());
    EXPECT_FALSE(loader.thumbnail(folder / "absent0").has_value()) << "the least recently used went";
    EXPECT_FALSE(loader.thumbnail(folder / "one.jpg").has_value());
    std::size_t kept = 0;
    for (std::size_t index = 0; index < asked; ++index) {
        kept += loader.thumbnail(folder / ("absent" + std::to_string(index))).has_value() ? 1 : 0;
    }
    EXPECT_EQ(kept, ThumbnailLoader::cachedPictures);
}

} // namespace
} // namespace lumidex::app
