// The preview pane in the real main window: conversations as chat bubbles (headers, deleted
// colour, rows made only on view; their look is in PreviewLookTests), the contact card
// with its empty lines hidden, photos with their retries, the copy behind the progress window
// above 64 KiB and its cancel, the players inside the pane (the picture in a window of the pane,
// the controls and the time, the full screen, a failed player's message, reaping), the
// free-space message, and what the pane leaves behind when the program ends; calls as their
// fields; the pane follows the selection and nothing of an earlier item stays; the strip beside
// the pane resizes it. Record values are always shown as they stand.
#include "app/CPreviewVrtWnd.h"
#include "app/ChatBubbles.h"
#include "app/ContactCard.h"
#include "app/FrameSurface.h"
#include "app/VideoPanel.h"
#include "store/FileCopy.h"
#include "store/ScanResults.h"
#include "store/ScanRun.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/app/PreviewTestSupport.h"
#include "tests/app/ScriptedScanSource.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/RichEditUI.h"
#include "toolkit/TreeUI.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <signal.h>
#include <thread>
#include <utility>

namespace lumidex::app {
namespace {

using namespace testing;
using toolkit::ModalTestHook;

// The colour of deleted records in bubbles, cards and the call text.
const QColor orange(0xF3, 0x73, 0x02);

class PreviewPane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shipped languages hold the MSG texts the tests compare against, such as the copy
        // window's label.
        program.copyShippedLanguages();
        window = showMainWindow(program.texts());
        // The pane is part of the scan page, which is laid out while it is on view.
        window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->selectItem(1);
        window->findControl(QStringLiteral("iPhoneInfoLayout"))->setVisible(false);
        window->findControl(QStringLiteral("DataListLayout"))->setVisible(true);
        runPendingEvents();
        // Every player the pane starts comes from this folder. Each test then chooses how those
        // players behave with useTestPlayer or useBuiltPlayers.
        pane().setPlayerFolder(writeTestPlayers(program / "players"));
    }
    void TearDown() override
    {
        window.reset();
        ModalTestHook::reset();
    }

    CPreviewVrtWnd& pane() const { return window->previewPane(); }
    toolkit::RichEditUI& edit() const
    {
        return *window->find<toolkit::RichEditUI>(QStringLiteral("PreviewEdit"));
    }
    toolkit::ListUI& list() const { return *window->find<toolkit::ListUI>(QStringLiteral("MessagesList")); }
    // Looks a message up by key in the loaded language, so the expected values follow the language
    // file.
    QString message(const char* key) { return QString::fromStdString(program.texts().message(key)); }

    // A stored file of the fixture, outside the work folder.
    std::string stored(const std::string& name, const std::string& bytes) const
    {
        // Creates the folder on each call, so any test can store files without setting it up
        // first; the returned path is what previewMedia is given.
        std::filesystem::create_directories(program / "stored");
        const std::string path = program / ("stored/" + name);
        fixtures::writeFile(path, bytes);
        return path;
    }

    // Shows a media item and waits for its show step (photos: until the box holds something).
    void previewAndWait(const std::string& path, const std::string& name)
    {
        // Media previews use the text box, so the mode is set first. Only one round of events runs
        // here; results that arrive later are polled with runEventsUntil.
        pane().setMode(true, true);
        pane().previewMedia(path, name);
        runPendingEvents();
    }

    // The controls of bubble row `row` (made while on view), and their texts.
    toolkit::Control* bubbleControl(int row, const char* name) const
    {
        // Rows off view have no content, so null comes back for them just as for an absent
        // control.
        QWidget* content = list().row(row).content;
        toolkit::Control* root = content != nullptr ? toolkit::Control::of(content) : nullptr;
        return root != nullptr ? root->findControl(QString::fromLatin1(name)) : nullptr;
    }
    int madeRows() const
    {
        // Counts rows whose controls exist, which shows how many rows the list has actually built.
        int made = 0;
        for (int row = 0; row < list().rowCount(); ++row) {
            made += list().row(row).content != nullptr ? 1 : 0;
        }
        return made;
    }

    // Whether a box of the layout `layout` with the message `text` was shown.
    static bool boxShown(const QString& layout, const QString& text)
    {
        // Goes through every modal run the hook recorded. The layout matches by substring, the
        // message text exactly.
        for (const ModalTestHook::Record& record : ModalTestHook::records()) {
            const auto shown = record.texts.find(QStringLiteral("message"));
            if (record.layout.contains(layout) && shown != record.texts.end() && shown->second == text) {
                return true;
            }
        }
        return false;
    }
    static int windowsShown(const QString& layout)
    {
        // Counts modal runs of a layout, e.g. how many progress windows a copy opened.
        int count = 0;
        for (const ModalTestHook::Record& record : ModalTestHook::records()) {
            count += record.layout.contains(layout) ? 1 : 0;
        }
        return count;
    }

    TestProgram program;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(PreviewPane, BubbleHeadersFollowTheSenderRules)
{
    struct Case
    {
        ChatBubble bubble;
        QString header;
        bool fromMe;
    };
    // A WhatsApp message with both a sender name and a push name. The copies below clear the
    // sender name or mark the message sent.
    WhatsAppMessage whatsAppNamed;
    whatsAppNamed.dateText = "2021-02-03 04:05:06";
    whatsAppNamed.senderName = "Bea";
    whatsAppNamed.pushName = "bea push";
    WhatsAppMessage whatsAppUnnamed = whatsAppNamed;
    whatsAppUnnamed.senderName.clear();
    WhatsAppMessage whatsAppMine = whatsAppNamed;
    whatsAppMine.isFromMe = 1;
    // A language's words for the owner and for an unknown party, used in place of the defaults.
    ListWords german;
    german.me = "Ich";
    german.unknown = "Unbekannt";
    // Each header is the date, a space, the sender and a colon. The sender is the owner's word for
    // sent messages, else the contact name, else the handle. A contact named Unknown keeps that
    // name. WhatsApp messages take the sender name, else the push name.
    const std::vector<Case> cases = {
        {bubbleOf(MessageRecord {0, 1, 1, 1, "2020-01-01 10:00:00", "+1 555", "Ann", "hi"}, ListWords {}),
         QStringLiteral("2020-01-01 10:00:00 Me:"), true},
        {bubbleOf(MessageRecord {0, 0, 1, 1, "2020-01-01 10:00:00", "+1 555", "Ann", "hi"}, ListWords {}),
         QStringLiteral("2020-01-01 10:00:00 Ann:"), false},
        {bubbleOf(MessageRecord {0, 0, 1, 1, "2020-01-01 10:00:00", "+1 555", "", "hi"}, ListWords {}),
         QStringLiteral("2020-01-01 10:00:00 +1 555:"), false},
        {bubbleOf(MessageRecord {0, 0, 1, 1, "2020-01-01 10:00:00", "+1 555", "Unknown", "hi"}, ListWords {}),
         QStringLiteral("2020-01-01 10:00:00 Unknown:"), false},
        {bubbleOf(whatsAppNamed, ListWords {}), QStringLiteral("2021-02-03 04:05:06 Bea:"), false},
        {bubbleOf(whatsAppUnnamed, ListWords {}), QStringLiteral("2021-02-03 04:05:06 bea push:"), false},
        {bubbleOf(whatsAppMine, ListWords {}), QStringLiteral("2021-02-03 04:05:06 Me:"), true},
        // The words are the language's: the owner, and a deleted message's party no table names.
        {bubbleOf(whatsAppMine, german), QStringLiteral("2021-02-03 04:05:06 Ich:"), true},
        {bubbleOf(MessageRecord {1, 0, 1, 1, "2020-01-01 10:00:00", std::string(unknownAddress), "", "hi"},
                  german),
         QStringLiteral("2020-01-01 10:00:00 Unbekannt:"), false},
    };
    // Each case checks both the header and fromMe, which decides the bubble's side.
    for (const Case& c : cases) {
        EXPECT_EQ(c.bubble.header, c.header);
        EXPECT_EQ(c.bubble.fromMe, c.fromMe) << c.header.toStdString();
    }
}

TEST_F(PreviewPane, AConversationShowsBubblesWithDeletedTextInOrangeAndValuesAsTyped)
{
    pane().setMode(true, false);
    // The first message has markup in its name and text. The second is deleted (leading 1) and
    // sent (second field 1).
    pane().showConversation(std::vector<MessageRecord> {
        MessageRecord {0, 0, 1, 7, "2020-01-01 10:00:00", "+1 555", "<i>Ann</i>", "<b>hello</b> {u}x{/u}"},
        MessageRecord {1, 1, 2, 7, "2020-01-01 10:01:00", "+1 555", "Ann", "deleted reply"},
    });
    runPendingEvents();
    // List mode shows the message list in place of the text box.
    EXPECT_TRUE(isShown(*window, "PreviewLayout"));
    EXPECT_TRUE(isShown(*window, "MessagesList"));
    EXPECT_FALSE(isShown(*window, "PreviewEdit"));
    ASSERT_EQ(list().rowCount(), 3);
    EXPECT_EQ(list().row(0).cells.at(0).text, QStringLiteral("<i>Ann</i>")) << "the name as it stands";
    EXPECT_FALSE(list().row(0).selectable);

    toolkit::Control* header = bubbleControl(1, "LblHeader");
    toolkit::Control* text = bubbleControl(1, "LblBubble");
    ASSERT_NE(header, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("2020-01-01 10:00:00 <i>Ann</i>:"));
    EXPECT_EQ(text->text(), QStringLiteral("<b>hello</b> {u}x{/u}"));
    // Markup is off on both labels, so tags show as typed rather than styling the text.
    EXPECT_FALSE(std::as_const(*text).look().markup);
    EXPECT_FALSE(std::as_const(*header).look().markup);
    EXPECT_NE(text->textColor(), orange);
    ASSERT_NE(bubbleControl(2, "LblBubble"), nullptr);
    // Only the deleted message's text is orange, and the owner's header uses the default word Me.
    EXPECT_EQ(bubbleControl(2, "LblBubble")->textColor(), orange);
    EXPECT_EQ(bubbleControl(2, "LblHeader")->text(), QStringLiteral("2020-01-01 10:01:00 Me:"));
}

TEST_F(PreviewPane, ALongConversationShowsAtOnceAndMakesOnlyTheRowsOnView)
{
    std::vector<MessageRecord> conversation;
    // Every seventh message is deleted and every other one sent, so rows of each kind occur. 20000
    // messages plus the title row make 20001 rows.
    for (int index = 0; index < 20000; ++index) {
        conversation.push_back(MessageRecord {index % 7 == 0, index % 2, index, 3, "2020-01-01 10:00:00",
                                              "+1 555", "Ann", "message " + std::to_string(index)});
    }
    pane().setMode(true, false);
    pane().showConversation(conversation);
    runPendingEvents();
    ASSERT_EQ(list().rowCount(), 20001);
    // The list makes controls only for rows in view, so only a handful of the 20001 exist.
    const int onView = madeRows();
    EXPECT_GT(onView, 0);
    EXPECT_LT(onView, 40) << "only the rows on view have controls";
    EXPECT_NE(list().row(1).content, nullptr);

    // Scroll to the end: the last rows are made, the first ones dropped.
    QScrollBar* scrollBar = list().findChild<QAbstractScrollArea*>()->verticalScrollBar();
    // Scrolls to the very end through the list's own scroll bar, as a user would.
    scrollBar->setValue(scrollBar->maximum());
    runPendingEvents();
    // Row 1 has scrolled out and lost its controls. Row 20000 holds message 19999, because row 0
    // is the title.
    EXPECT_EQ(list().row(1).content, nullptr);
    EXPECT_NE(list().row(20000).content, nullptr);
    EXPECT_LT(madeRows(), 40);
    toolkit::Control* last = bubbleControl(20000, "LblBubble");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(), QStringLiteral("message 19999"));
    // Waits until the pane reports the whole conversation measured, so the next step starts from a
    // fully measured list.
    EXPECT_TRUE(runEventsUntil([this] { return pane().conversationMeasured(); }));

    // A longer conversation shown while a shorter one is scrolled down is laid out by its own
    // rows' offsets: only its first rows get controls.
    conversation.resize(200);
    // A 200-message conversation, scrolled to its end, leaves a large offset in the scroll bar.
    pane().showConversation(conversation);
    runPendingEvents();
    scrollBar->setValue(scrollBar->maximum());
    runPendingEvents();
    // Grows the list back to 20000 with copies of the first message. The new conversation must
    // start at offset 0, not at the offset left by the old one.
    conversation.resize(20000, conversation.front());
    pane().showConversation(conversation);
    runPendingEvents();
    EXPECT_EQ(scrollBar->value(), 0);
    EXPECT_LT(madeRows(), 40);
    EXPECT_NE(list().row(1).content, nullptr);
}

TEST_F(PreviewPane, AContactCardHidesEmptyLinesAndMeasuresTheOthers)
{
    pane().setMode(true, false);
    ContactRecord onlyName;
    // A name containing markup, expected on the card exactly as typed.
    onlyName.name = "<b>Ann</b>";
    pane().showContact(onlyName);
    runPendingEvents();
    ASSERT_EQ(list().rowCount(), 1);
    toolkit::Control* card = toolkit::Control::of(list().row(0).content);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findControl(QStringLiteral("TxtUserName"))->text(), QStringLiteral("<b>Ann</b>"));
    EXPECT_FALSE(std::as_const(*card->findControl(QStringLiteral("TxtUserName"))).look().markup);
    // With only a name given, every other line of the card is hidden.
    for (const char* line :
         {"LinePhone", "LineEmail", "LineAddress", "LineUrl", "LineSocial", "LineCompany"}) {
        EXPECT_FALSE(card->findControl(QString::fromLatin1(line))->isVisible()) << line;
    }

    ContactRecord full;
    // Marks the contact deleted, so the card's texts must be orange, as checked at the end.
    full.isDeleted = 1;
    full.name = "Bea";
    full.phone = "+1 555 0100";
    full.email = "bea@example.org";
    // Long enough to wrap onto several lines, so the address line is taller than a one-line field.
    full.addressText = "A very long street name that wraps over several lines of the card, 12345 Town";
    pane().showContact(full);
    runPendingEvents();
    ASSERT_EQ(list().rowCount(), 1);
    card = toolkit::Control::of(list().row(0).content);
    ASSERT_NE(card, nullptr);
    const auto line = [card](const char* name) { return card->findControl(QString::fromLatin1(name)); };
    EXPECT_TRUE(line("LinePhone")->isVisible());
    EXPECT_TRUE(line("LineEmail")->isVisible());
    EXPECT_TRUE(line("LineAddress")->isVisible());
    EXPECT_FALSE(line("LineUrl")->isVisible());
    // One-line fields get a fixed height of 30.
    EXPECT_EQ(line("LinePhone")->hints().height, 30) << "one line is lower than 30";
    // cardLineHeight measures the text in the address control. The card must size the line to
    // exactly that height, which is over 40 here.
    const int address = cardLineHeight(*line("TxtAddress"), QString::fromStdString(full.addressText));
    EXPECT_GT(address, 40);
    EXPECT_EQ(line("LineAddress")->hints().height, address);
    EXPECT_EQ(line("TxtPhone")->text(), QStringLiteral("+1 555 0100"));
    EXPECT_EQ(line("LblPhoneDesc")->text(), QStringLiteral("Mobile Phone:"));
    // The name, the phone and the company line, even though the company is empty here, are all
    // orange for a deleted contact.
    for (const char* name : {"TxtUserName", "LblPhoneDesc", "TxtPhone", "LblCompanyDesc", "TxtCompany"}) {
        EXPECT_EQ(line(name)->textColor(), orange) << name;
    }
}

TEST_F(PreviewPane, APhotoShowsInTheTextBoxAndOneThatCannotBeDecodedSaysSo)
{
    // A 4000-byte JPEG, well under the quiet copy limit, so it is copied without a progress
    // window.
    previewAndWait(stored("photo", testJpeg(4000)), "IMG_0001.JPG");
    // An inserted picture leaves one object replacement character as the box's plain text.
    ASSERT_TRUE(runEventsUntil([this] {
        return pane().previewKind() == CPreviewVrtWnd::PreviewKind::Photo &&
            edit().toPlainText() == QString(QChar::ObjectReplacementCharacter);
    }));
    // Photo copies go to tmp.jpg in the reader's work folder.
    EXPECT_EQ(pane().temporaryPath(), window->backupReader().workFolder() + "tmp.jpg");
    EXPECT_EQ(windowsShown(QStringLiteral("PreviewProcessWnd")), 0);

    // A JPEG's first bytes over nothing a picture can be read from: it is there, so it says at
    // once that it cannot be shown, rather than that it was not found.
    const std::string broken = testJpeg(4000).substr(0, 20) + std::string(600, 'x');
    // The file exists and is copied; only the decoding fails, and the box gets the cannot-be-shown
    // text.
    previewAndWait(stored("broken", broken), "IMG_0002.JPG");
    ASSERT_TRUE(runEventsUntil(
        [this] { return edit().toPlainText().startsWith(QStringLiteral("This picture cannot be shown.")); }));
    EXPECT_FALSE(pane().pictureShown());
}

// The picture on view in the text box: its size as inserted.
QSize shownPictureSize(const toolkit::RichEditUI& box)
{
    // Walks each block and its fragments for the first image format, then fetches that image from
    // the document's resources. With no image it returns an empty size, so polling on a size waits
    // until a picture arrives.
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextImageFormat image = fragment.fragment().charFormat().toImageFormat();
            if (image.isValid()) {
                const QImage picture = box.document()
                                           ->resource(QTextDocument::ImageResource, QUrl(image.name()))
                                           .value<QImage>();
                return picture.size();
            }
        }
    }
    return {};
}

TEST_F(PreviewPane, AHeicPhotoShowsItsThumbnailAndThenItself)
{
    fixtures::PictureOptions options;
    options.width = 320;
    options.height = 240;
    // withThumbnail embeds a thumbnail, which may be shown before the full picture.
    options.withThumbnail = true;
    previewAndWait(stored("heic", fixtures::makeHeic(options)), "IMG_0004.HEIC");
    // A HEIC counts as a photo and is copied to tmp.jpg like a JPEG.
    EXPECT_EQ(pane().previewKind(), CPreviewVrtWnd::PreviewKind::Photo);
    EXPECT_EQ(pane().temporaryPath(), window->backupReader().workFolder() + "tmp.jpg");
    ASSERT_TRUE(runEventsUntil([this] { return shownPictureSize(edit()) == QSize(320, 240); }))
        << "the picture itself replaces its thumbnail";
    EXPECT_TRUE(pane().pictureShown());
    EXPECT_EQ(edit().toPlainText(), QString(QChar::ObjectReplacementCharacter));

    // An AVIF without a thumbnail is decoded whole at once; a rotated HEIC stands upright.
    options.withThumbnail = false;
    previewAndWait(stored("avif", fixtures::makeAvif(options)), "IMG_0009.AVIF");
    ASSERT_TRUE(runEventsUntil([this] { return shownPictureSize(edit()) == QSize(320, 240); }));
    // A 90-degree rotation swaps the sides, so the upright form of a 320x240 picture is 240x320.
    options.rotation = 90;
    previewAndWait(stored("turned", fixtures::makeHeic(options)), "IMG_0010.HEIC");
    ASSERT_TRUE(runEventsUntil([this] { return shownPictureSize(edit()) == QSize(240, 320); }));
}

TEST_F(PreviewPane, AHeicThatCannotBeDecodedSaysSoAndALaterPreviewIsNotDisturbed)
{
    // One file is cut short, one declares 100000 by 100000 pixels, and one has a reference cycle.
    // Each must end in the cannot-be-shown text and show no picture.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>> {
             {"cut.HEIC", fixtures::heicCutShort()},
             {"huge.HEIC", fixtures::heicDeclaringSize(100000, 100000)},
             {"cycle.HEIC", fixtures::heicWithReferenceCycle()}}) {
        previewAndWait(stored(name, bytes), name);
        ASSERT_TRUE(runEventsUntil([this] {
            return edit().toPlainText().startsWith(QStringLiteral("This picture cannot be shown."));
        })) << name;
        EXPECT_FALSE(pane().pictureShown()) << name;
    }
    // A large picture asked for and passed over at once: only the last one ends up on view.
    fixtures::PictureOptions options;
    options.width = 256;
    options.height = 256;
    pane().setMode(true, true);
    // Both previews are requested in one go, with no events run between them.
    pane().previewMedia(stored("first", fixtures::makeHeic(options)), "first.HEIC");
    pane().previewMedia(stored("second", testJpeg(4000)), "IMG_0002.JPG");
    // 64x48 is the JPEG's size, unlike the HEIC's 256x256, so the size tells which picture is on
    // view.
    ASSERT_TRUE(runEventsUntil([this] { return shownPictureSize(edit()) == QSize(64, 48); }));
    // About 100 ms of events and sleeps gives a late HEIC result time to arrive and be dropped.
    for (int round = 0; round < 20; ++round) {
        runPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(shownPictureSize(edit()), QSize(64, 48)) << "the passed-over HEIC never replaces it";
}

TEST_F(PreviewPane, ALivePhotoShowsItsStillAndPlaysItsMovieOnRequest)
{
    ModalTestHook::setNextAnswer(1);
    useTestPlayer(program / "players", TestPlayer::Playing);
    const auto liveLayout = [this] { return window->findControl(QStringLiteral("LiveLayout")); };
    ASSERT_NE(liveLayout(), nullptr);
    fixtures::PictureOptions options;
    options.width = 128;
    options.height = 96;
    const std::string still = stored("still", fixtures::makeHeic(options));
    const std::string movie = stored("movie", fixtures::sampleOfType("mov"));
    pane().setMode(true, true);
    // The still and its movie, each with a path and a name. The still is decoded at once; the
    // movie waits for the button.
    pane().previewMedia(still, "IMG_0004.HEIC", movie, "IMG_0004.MOV");
    ASSERT_TRUE(runEventsUntil([this] { return pane().pictureShown(); }));
    EXPECT_TRUE(liveLayout()->isVisible());
    EXPECT_EQ(window->findControl(QStringLiteral("BtnPlayLive"))->text(), QStringLiteral("Play Live Photo"));
    EXPECT_FALSE(pane().player().isRunning()) << "the movie plays only when asked";

    // Clicking the button copies the movie and starts the player on it.
    window->find<toolkit::ButtonUI>(QStringLiteral("BtnPlayLive"))->performClick();
    ASSERT_TRUE(runEventsUntil([this] { return pane().player().isPlaying(); }));
    // The player's last argument is the movie's copy, tmp.avi in the work folder, and the copy's
    // bytes equal the source's.
    EXPECT_EQ(readArguments(program / "players").back(), window->backupReader().workFolder() + "tmp.avi");
    EXPECT_EQ(fixtures::readFile(window->backupReader().workFolder() + "tmp.avi"),
              fixtures::sampleOfType("mov"));
    EXPECT_TRUE(pane().pictureShown()) << "the still stays on view";

    // A photo without a movie, and every other kind of preview, hide the button.
    previewAndWait(stored("photo", testJpeg(4000)), "IMG_0001.JPG");
    EXPECT_FALSE(liveLayout()->isVisible());
    EXPECT_FALSE(pane().player().isRunning());
    // Showing the live photo again brings the button back; switching to list mode then hides it.
    pane().previewMedia(still, "IMG_0004.HEIC", movie, "IMG_0004.MOV");
    ASSERT_TRUE(runEventsUntil([&] { return liveLayout()->isVisible(); }));
    pane().setMode(true, false);
    EXPECT_FALSE(liveLayout()->isVisible());
}

TEST_F(PreviewPane, VoiceMessagesAndVoiceNotesGoToTheSoundPlayer)
{
    useTestPlayer(program / "players", TestPlayer::Playing);
    // Whatever the format, the copy is named tmp.wav and handed to Player1.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>> {
             {"Audio Message.caf", fixtures::sampleOfType("caf")},
             {"8d04b6f1.opus", fixtures::sampleOfType("opus")},
             {"1.amr", fixtures::sampleOfType("amr")},
             {"song.m4a", fixtures::sampleOfType("m4a")}}) {
        // Removes the previous round's argument file, so the wait below sees only this round's
        // call.
        std::filesystem::remove(program / "players/Player1.arguments");
        previewAndWait(stored(name, bytes), name);
        EXPECT_EQ(pane().previewKind(), CPreviewVrtWnd::PreviewKind::Audio) << name;
        ASSERT_TRUE(runEventsUntil([this] {
            return readArguments(program / "players", "Player1").size() == 2;
        })) << name;
        // The sound player gets -control and the copy's path, and nothing else.
        EXPECT_EQ(readArguments(program / "players", "Player1"),
                  (std::vector<std::string> {"-control", window->backupReader().workFolder() + "tmp.wav"}));
    }
}

TEST_F(PreviewPane, WhatCannotBeCopiedOrIsNoMediaShowsNothing)
{
    pane().setMode(true, true);
    // Puts a note on view first, so each failed preview is seen to empty the box rather than keep
    // the note.
    pane().showNote(NoteRecord {0, "", "kept until the next preview", ""});
    // A path that does not exist, an empty file, plain words named .jpg, and a database header
    // named .HEIC. None of them is media, so each empties the pane and starts no player.
    for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>> {
             {program / "stored/vanished", "gone.jpg"},
             {stored("empty", ""), "empty.jpg"},
             {stored("text", "just some words, no picture"), "fake.jpg"},
             {stored("database", fixtures::sampleSqliteHeader() + std::string(2048, '\0')), "IMG.HEIC"}}) {
        pane().previewMedia(path, name);
        runPendingEvents();
        EXPECT_EQ(pane().previewKind(), CPreviewVrtWnd::PreviewKind::Nothing) << name;
        EXPECT_TRUE(edit().toPlainText().isEmpty()) << name;
        EXPECT_FALSE(pane().player().isRunning()) << name;
    }
}

TEST_F(PreviewPane, OnlyFilesAbove64KiBAreCopiedBehindTheProgressWindow)
{
    ModalTestHook::setNextAnswer([](toolkit::WindowImplBase&) {}); // the copy closes it itself
    // Exactly quietCopyLimit bytes is still copied quietly: the limit is inclusive.
    previewAndWait(stored("exact", testJpeg(CPreviewVrtWnd::quietCopyLimit)), "exact.jpg");
    ASSERT_TRUE(
        runEventsUntil([this] { return pane().previewKind() == CPreviewVrtWnd::PreviewKind::Photo; }));
    EXPECT_EQ(windowsShown(QStringLiteral("PreviewProcessWnd")), 0) << "65536 bytes: no window";

    // One byte over the limit opens the progress window.
    previewAndWait(stored("above", testJpeg(CPreviewVrtWnd::quietCopyLimit + 1)), "above.jpg");
    ASSERT_EQ(windowsShown(QStringLiteral("PreviewProcessWnd")), 1) << "65537 bytes: the window";
    const ModalTestHook::Record& progress = ModalTestHook::records().back();
    // The window ends with 1 after a finished copy.
    EXPECT_EQ(progress.result, 1);
    // The file name follows the language's label, separated by a space.
    EXPECT_EQ(progress.texts.at(QStringLiteral("LblFileName")),
              message("MSG0902") + QStringLiteral(" above.jpg"));
    EXPECT_EQ(fixtures::readFile(pane().temporaryPath()), testJpeg(CPreviewVrtWnd::quietCopyLimit + 1));

    // The same item again shows the copy from before: no second copy, no window.
    std::filesystem::remove(program / "stored/above");
    // With the source deleted, the preview can only come from the earlier copy. It still shows the
    // picture and opens no second window.
    pane().previewMedia(program / "stored/above", "above.jpg");
    runPendingEvents();
    EXPECT_EQ(windowsShown(QStringLiteral("PreviewProcessWnd")), 1);
    ASSERT_TRUE(runEventsUntil(
        [this] { return edit().toPlainText() == QString(QChar::ObjectReplacementCharacter); }));
}

TEST_F(PreviewPane, CancellingTheCopyLeavesThePaneAsItWasAndNoPartialFile)
{
    pane().setMode(true, true);
    // Puts a note on view, so a cancelled copy can be seen to leave it there.
    pane().showNote(NoteRecord {0, "", "before", "the copy"});
    const QString before = edit().toPlainText();
    std::string big = fixtures::sampleOfType("mov");
    // Forty copy chunks, so the copy has progress reports to stop at well before its end.
    big.resize(40 * copyChunkSize, 'v');
    const std::string source = stored("big.mov", big);

    // The copy waits to start until the question has been answered, so that Cancel always comes
    // before its end; it then stops at its first report.
    std::atomic<int> answered {0};
    // The free-space query runs before any byte is copied. This one blocks for up to about ten
    // seconds until the question is answered, then returns no size, so free space does not hold
    // the copy back.
    window->backupReader().setFreeSpaceQuery([&answered](const std::string&) -> std::optional<std::uint64_t> {
        for (int wait = 0; wait < 10000 && answered.load() == 0; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    });
    // The answer first releases the waiting free-space query, then closes the question with the
    // given result.
    const auto answerQuestion = [&answered](int result) {
        return [&answered, result](toolkit::WindowImplBase& box) {
            answered = result;
            box.requestClose(result);
        };
    };

    // Cancel, then OK to the question: the copy stops and the window closes with 2.
    ModalTestHook::clickNext(QStringLiteral("BtnCancel"));
    // The progress window's Cancel is clicked first; the question it raises gets this answer.
    ModalTestHook::setNextAnswer(answerQuestion(1));
    pane().previewMedia(source, "big.mov");
    runPendingEvents();
    EXPECT_TRUE(boxShown(QStringLiteral("MessageBox_Question"), message("MSG0903")));
    // The first record is the progress window, closed with 2 after the cancel.
    EXPECT_EQ(ModalTestHook::records().front().result, 2);
    EXPECT_EQ(edit().toPlainText(), before);
    EXPECT_FALSE(std::filesystem::exists(window->backupReader().workFolder() + "tmp.avi"));
    EXPECT_FALSE(pane().player().isRunning());

    // Cancel answered with Cancel: the copy goes on to its end.
    ModalTestHook::reset();
    // Makes the next free-space query block again until this round's question is answered.
    answered = 0;
    ModalTestHook::clickNext(QStringLiteral("BtnCancel"));
    ModalTestHook::setNextAnswer(answerQuestion(2));
    pane().previewMedia(source, "big.mov");
    runPendingEvents();
    ASSERT_EQ(windowsShown(QStringLiteral("PreviewProcessWnd")), 1);
    // Answering Cancel to the question lets the copy finish, so the window closes with 1 and
    // tmp.avi holds the whole file.
    EXPECT_EQ(ModalTestHook::records().front().result, 1);
    EXPECT_EQ(fixtures::readFile(window->backupReader().workFolder() + "tmp.avi"), big);
}

TEST_F(PreviewPane, AFileLargerThanTheFreeSpaceGivesAMessageAndNoFile)
{
    // Only 100 bytes are free, fewer than the 4000-byte photo, so no copy is made.
    window->backupReader().setFreeSpaceQuery(
        [](const std::string&) { return std::optional<std::uint64_t>(100); });
    ModalTestHook::setNextAnswer(1);
    previewAndWait(stored("photo", testJpeg(4000)), "IMG_0001.JPG");
    // An information box with the free-space message appears, and the pane shows nothing.
    EXPECT_TRUE(boxShown(QStringLiteral("MessageBox_Information"), message("MSG0904")));
    EXPECT_EQ(pane().previewKind(), CPreviewVrtWnd::PreviewKind::Nothing);
    EXPECT_FALSE(std::filesystem::exists(window->backupReader().workFolder() + "tmp.jpg"));
}

// The player is started with its frame buffer and driven over its input; nothing of it is a
// window at screen coordinates of its own.
TEST_F(PreviewPane, AVideoPlaysInsideThePaneWithoutABox)
{
    ModalTestHook::setNextAnswer(1);
    useTestPlayer(program / "players", TestPlayer::Playing);
    previewAndWait(stored("clip", fixtures::sampleOfType("mov")), "clip.mov");
    ASSERT_TRUE(runEventsUntil([this] { return pane().player().isPlaying(); }));
    // The player's process id, used at the end to check that the player was ended and reaped.
    const int player = pane().player().processId();
    EXPECT_GT(player, 0);
    // The pane's video panel, which holds the surface the player draws into.
    VideoPanel& panel = *pane().videoPanel();
    QWidget& surface = panel.surface();
    const std::vector<std::string> arguments = readArguments(program / "players");
    // Six arguments: -frames with its descriptor, then -control, the decoder thread option and the
    // copy's path.
    ASSERT_EQ(arguments.size(), 6U);
    EXPECT_EQ(arguments[0], "-frames");
    EXPECT_GT(std::stoi(arguments[1]), 2) << "a descriptor of its own, not a standard stream";
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 2, arguments.end()),
              (std::vector<std::string> {"-control", "-lavdopts", "threads=4",
                                         window->backupReader().workFolder() + "tmp.avi"}));
    // The surface and the panel are plain child widgets inside the text box, with no native window
    // of their own.
    EXPECT_FALSE(surface.isWindow());
    EXPECT_FALSE(panel.isWindow());
    EXPECT_FALSE(surface.testAttribute(Qt::WA_NativeWindow));
    EXPECT_TRUE(edit().isAncestorOf(&surface));
    EXPECT_TRUE(surface.isVisible());
    EXPECT_EQ(panel.geometry(), edit().rect()) << "the panel covers the text box, nothing more";
    const QSize pixels = panel.surface().pixelSize();
    // The first command the pane writes is the surface's pixel size.
    ASSERT_TRUE(runEventsUntil([&] { return !readCommands(program / "players").empty(); }));
    EXPECT_EQ(readCommands(program / "players").front(),
              "size " + std::to_string(pixels.width()) + " " + std::to_string(pixels.height()))
        << "the pictures are drawn at the surface's size";
    // Ten rounds of events give any late box time to open; none may.
    for (int round = 0; round < 10; ++round) {
        runPendingEvents();
    }
    EXPECT_TRUE(ModalTestHook::records().empty());

    // The next media preview ends it first.
    previewAndWait(stored("photo", testJpeg(4000)), "IMG_0001.JPG");
    EXPECT_FALSE(pane().player().isRunning());
    // kill with signal 0 only probes the process. It fails once the id is gone, which for a child
    // process means it has been reaped.
    EXPECT_NE(::kill(player, 0), 0) << "ended and reaped";
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PreviewPane, TheControlsDriveThePlayerAndShowTheTimeItReports)
{
    useTestPlayer(program / "players", TestPlayer::Playing);
    previewAndWait(stored("clip", fixtures::sampleOfType("mov")), "clip.mov");
    VideoPanel& panel = *pane().videoPanel();
    // The slider counts tenths of a second: its maximum of 125 is 12.5 s, shown as 0:12.
    ASSERT_TRUE(runEventsUntil([&] { return panel.timeLabel().text() == QStringLiteral("0:00 / 0:12"); }));
    EXPECT_EQ(panel.positionSlider().maximum(), 125);
    // While playing, the tooltip is MSG1512; after a pause it becomes MSG1511.
    EXPECT_EQ(panel.playButton().toolTip(), message("MSG1512"));

    // The click sends pause yes. The tooltip changes only once the player reports the pause back.
    panel.playButton().click();
    ASSERT_TRUE(runEventsUntil([&] { return panel.playButton().toolTip() == message("MSG1511"); }))
        << "the button follows the pause the player reports";
    panel.playButton().click();
    ASSERT_TRUE(runEventsUntil([&] { return panel.playButton().toolTip() == message("MSG1512"); }));

    // From 64, a page step moves the slider to 74, which is 7.4 s. It is sent as seek 7.4 and
    // shown as 0:07.
    panel.positionSlider().setSliderPosition(64);
    panel.positionSlider().triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_TRUE(runEventsUntil([&] { return panel.timeLabel().text() == QStringLiteral("0:07 / 0:12"); }));
    EXPECT_EQ(panel.positionSlider().value(), 74);
    panel.volumeSlider().setValue(40);
    // Five commands in all: the size, two pauses, the seek and the volume.
    ASSERT_TRUE(runEventsUntil([this] { return readCommands(program / "players").size() == 5; }));
    const std::vector<std::string> commands = readCommands(program / "players");
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 1, commands.end()),
              (std::vector<std::string> {"pause yes", "pause no", "seek 7.4", "volume 40"}));

    // A sound gets the same controls, with its name in place of a picture.
    previewAndWait(stored("voice", fixtures::sampleOfType("wav")), "voice memo.wav");
    ASSERT_TRUE(runEventsUntil([&] { return panel.timeLabel().text() == QStringLiteral("0:00 / 0:12"); }));
    // For a sound, the problem label carries the file name rather than an error.
    EXPECT_FALSE(panel.surface().isVisible());
    EXPECT_EQ(panel.problemLabel().text(), QStringLiteral("voice memo.wav"));
    panel.playButton().click();
    // The sound player has its own command file, Player1, which receives the pause.
    ASSERT_TRUE(runEventsUntil([this] { return readCommands(program / "players", "Player1").size() == 1; }));
    EXPECT_EQ(readCommands(program / "players", "Player1"), std::vector<std::string> {"pause yes"});
}

TEST_F(PreviewPane, ADoubleClickShowsTheVideoOnTheWholeScreenAndEscapeBringsItBack)
{
    useTestPlayer(program / "players", TestPlayer::Playing);
    previewAndWait(stored("clip", fixtures::sampleOfType("mov")), "clip.mov");
    ASSERT_TRUE(runEventsUntil([this] { return pane().player().isPlaying(); }));
    VideoPanel& panel = *pane().videoPanel();

    QWidget& mainWindow = *edit().window();
    // A double-click on the surface switches to full screen.
    QTest::mouseDClick(&panel.surface(), Qt::LeftButton);
    runPendingEvents();
    EXPECT_TRUE(mainWindow.isFullScreen());
    // The panel moves under the main window, still as a child widget, and covers all of it.
    EXPECT_EQ(panel.parentWidget(), &mainWindow);
    EXPECT_EQ(panel.geometry(), mainWindow.rect()) << "the picture and its controls cover the screen";
    EXPECT_FALSE(panel.isWindow());
    const QSize full = panel.surface().pixelSize();
    // The pane sends a new size after the switch; the last command must carry the full-screen
    // pixel size.
    ASSERT_TRUE(runEventsUntil([&] {
        const std::vector<std::string> commands = readCommands(program / "players");
        return !commands.empty() &&
            commands.back() == "size " + std::to_string(full.width()) + " " + std::to_string(full.height());
    })) << "the pictures are drawn at the whole screen's size";

    QTest::keyClick(&panel, Qt::Key_Escape);
    runPendingEvents();
    EXPECT_FALSE(mainWindow.isFullScreen());
    // Escape puts the panel back into the text box at its old size, with the player still running.
    EXPECT_EQ(panel.parentWidget(), &edit());
    EXPECT_EQ(panel.geometry(), edit().rect());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(pane().player().isRunning());

    // Full screen, then another item: the pane takes the panel back and hides it.
    QTest::mouseDClick(&panel.surface(), Qt::LeftButton);
    runPendingEvents();
    ASSERT_TRUE(mainWindow.isFullScreen());
    // Emptying the pane must leave full screen, take the panel back and end the player.
    pane().emptyPane();
    EXPECT_FALSE(mainWindow.isFullScreen());
    EXPECT_EQ(panel.parentWidget(), &edit());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(pane().player().isRunning());
}

TEST_F(PreviewPane, APlayerThatEndsByItselfIsReapedAtOnce)
{
    // A player that ends by itself soon after starting.
    useTestPlayer(program / "players", TestPlayer::Ending);
    previewAndWait(stored("clip", fixtures::sampleOfType("mov")), "clip.mov");
    // The stand-in may have ended before the first look, so it tells its process id itself.
    const std::string pidFile = program / "players/Player.pid";
    ASSERT_TRUE(runEventsUntil([&] { return std::filesystem::exists(pidFile); }));
    const int player = std::stoi(fixtures::readFile(pidFile));
    ASSERT_GT(player, 0);
    // A zombie still answers kill(); only a reaped process is gone.
    ASSERT_TRUE(runEventsUntil([player] { return ::kill(player, 0) != 0; }));
    // Once the process is reaped, its /proc entry is gone too.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(player)));
    EXPECT_FALSE(pane().player().isRunning());
    EXPECT_FALSE(pane().videoPanel()->problemLabel().isVisible()) << "it played: nothing to report";
}

// A decoder that crashes on a hostile file takes only the player with it: the window goes on and
// the pane says the file cannot be played.
TEST_F(PreviewPane, AVideoPlayerThatCrashesEndsWithoutPercentOrIsMissingSaysSoInThePane)
{
    // Three failing players: one that ends without reporting progress, one that crashes and one
    // that is absent.
    for (const TestPlayer kind : {TestPlayer::Silent, TestPlayer::Crashing, TestPlayer::Missing}) {
        useTestPlayer(program / "players", kind);
        // Another file each round, so that each is copied and played anew.
        const std::string name = "clip" + std::to_string(static_cast<int>(kind)) + ".mov";
        previewAndWait(stored(name, fixtures::sampleOfType("mov")), name);
        VideoPanel& panel = *pane().videoPanel();
        ASSERT_TRUE(runEventsUntil([&] { return panel.problemLabel().isVisible(); }))
            << static_cast<int>(kind);
        // Each kind of failure shows the same cannot-be-played message, with the surface hidden
        // and play disabled.
        EXPECT_EQ(panel.problemLabel().text(), message("MSG1207"));
        EXPECT_FALSE(panel.surface().isVisible());
        EXPECT_FALSE(panel.playButton().isEnabled());
        EXPECT_FALSE(pane().player().isRunning());
        EXPECT_TRUE(ModalTestHook::records().empty()) << "no box in the way";
        EXPECT_TRUE(window->isVisible());
    }
    // The next item shows as ever.
    previewAndWait(stored("photo", testJpeg(4000)), "IMG_0001.JPG");
    // After the failures a photo still shows, and the video panel is hidden.
    ASSERT_TRUE(runEventsUntil([this] { return pane().pictureShown(); }));
    EXPECT_FALSE(pane().videoPanel()->isVisible());
}

// The real player over a real movie: its pictures arrive in the pane at the surface's size,
// in colour, and the time moves on.
TEST_F(PreviewPane, TheRealPlayerDrawsTheMoviesPicturesIntoThePane)
{
    if (!fixtures::haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg makes the movie";
    }
    // useBuiltPlayers puts the real players into the folder the pane runs players from.
    useBuiltPlayers(program / "players");
    const ScopedEnvironment headless("LUMIDEX_PLAYER_NULL_OUTPUT", "1");
    // A three-second 160x120 movie, so the time label reaches 0:01 / 0:03 while it plays.
    previewAndWait(stored("bars", fixtures::makeQuickTimeMovie(3.0, 160, 120)), "bars.mov");
    VideoPanel& panel = *pane().videoPanel();
    // Waits for a picture with colour on the surface, at the surface's pixel size.
    ASSERT_TRUE(runEventsUntil([&] { return hasColour(panel.surface().picture()); }));
    EXPECT_EQ(panel.surface().picture().size(), panel.surface().pixelSize());
    // Opaque as stored, so it shows on the window's translucent surface too.
    const QImage& picture = panel.surface().picture();
    bool opaque = true;
    // Every pixel's alpha must be 255.
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        opaque = opaque &&
            std::all_of(line, line + picture.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; });
    }
    EXPECT_TRUE(opaque);
    // Grabs a 40x40 square around the surface's centre from the window itself, so the colour must
    // reach what the window draws, not only the stored picture.
    const QPoint middle = panel.surface().mapTo(window.get(), panel.surface().rect().center());
    EXPECT_TRUE(hasColour(window->grab(QRect(middle - QPoint(20, 20), QSize(40, 40))).toImage()));
    ASSERT_TRUE(
        runEventsUntil([&] { return panel.timeLabel().text().startsWith(QStringLiteral("0:01 / 0:03")); }));
    EXPECT_FALSE(panel.problemLabel().isVisible());

    // A larger surface gets pictures of its size.
    QWidget& mainWindow = *edit().window();
    // Full screen gives a larger surface, and the pictures must follow its new pixel size.
    QTest::mouseDClick(&panel.surface(), Qt::LeftButton);
    ASSERT_TRUE(mainWindow.isFullScreen());
    ASSERT_TRUE(
        runEventsUntil([&] { return panel.surface().picture().size() == panel.surface().pixelSize(); }));
    QTest::keyClick(&panel, Qt::Key_Escape);
    // The id is read before emptying, since afterwards no player runs.
    const int player = pane().player().processId();
    pane().emptyPane();
    EXPECT_NE(::kill(player, 0), 0) << "ended and reaped";
}

// Without a working sound output a sound cannot play: the pane says so, not that the file is bad.
TEST_F(PreviewPane, ASoundWithoutASoundOutputSaysThatNotThatTheFileIsBad)
{
    const std::string soundPlayer = program / "players/Player1";
    std::filesystem::remove(soundPlayer);
    // A sound player script that reports a time and a start, then an audio output failure, and
    // exits with 1.
    fixtures::writeFile(soundPlayer,
                        "#!/bin/sh\necho 'Time: 0.0 2.0'\necho 'Started'\n"
                        "echo 'Error: cannot play \"voice.wav\": audio output initialization failed'\n"
                        "exit 1\n");
    // Owner-only permissions that include execute, so the pane can run the script.
    std::filesystem::permissions(soundPlayer, std::filesystem::perms::owner_all);
    previewAndWait(stored("voice", fixtures::sampleOfType("wav")), "voice.wav");
    VideoPanel& panel = *pane().videoPanel();
    // That failure gets its own message, MSG1521, which the next line checks differs from MSG1207.
    ASSERT_TRUE(runEventsUntil([&] { return panel.problemLabel().text() == message("MSG1521"); }));
    EXPECT_NE(message("MSG1521"), message("MSG1207"));

    // Any other failure still says the file cannot be played.
    useTestPlayer(program / "players", TestPlayer::Silent);
    previewAndWait(stored("clip", fixtures::sampleOfType("mov")), "clip.mov");
    ASSERT_TRUE(runEventsUntil([&] { return panel.problemLabel().text() == message("MSG1207"); }));
}

TEST_F(PreviewPane, ASoundGoesToTheSoundPlayerAsOneArgument)
{
    useTestPlayer(program / "players", TestPlayer::Playing);
    // The source name contains a space, but the player only ever gets the copy's path, as one
    // argument.
    previewAndWait(stored("voice", fixtures::sampleOfType("wav")), "voice memo.wav");
    ASSERT_TRUE(
        runEventsUntil([this] { return std::filesystem::exists(program / "players/Player1.arguments"); }));
    ASSERT_TRUE(runEventsUntil([this] { return readArguments(program / "players", "Player1").size() == 2; }));
    EXPECT_EQ(readArguments(program / "players", "Player1"),
              (std::vector<std::string> {"-control", window->backupReader().workFolder() + "tmp.wav"}));
    EXPECT_TRUE(ModalTestHook::records().empty());
}

TEST_F(PreviewPane, TheEndOfTheProgramEndsThePlayerAndDeletesTheCopies)
{
    useTestPlayer(program / "players", TestPlayer::Playing);
    previewAndWait(stored("clip", fixtures::sampleOfType("mov")), "clip.mov");
    ASSERT_TRUE(runEventsUntil([this] { return pane().player().isPlaying(); }));
    const int player = pane().player().processId();
    const std::string copy = window->backupReader().workFolder() + "tmp.avi";
    EXPECT_TRUE(std::filesystem::exists(copy));
    // The copy may be read and written by its owner only.
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Destroying the window must end and reap the player and delete the copy.
    window.reset();
    EXPECT_NE(::kill(player, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(PreviewPane, ModesAndClear)
{
    pane().setMode(true, true);
    pane().showNote(NoteRecord {0, "", "t", "b"});
    // Text-box mode shows the switch and the pane, and selects the on/off option.
    EXPECT_TRUE(isShown(*window, "SwitchLayout"));
    EXPECT_TRUE(isShown(*window, "PreviewLayout"));
    EXPECT_TRUE(window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffPreview"))->isSelected());

    pane().setMode(true, false);
    EXPECT_TRUE(edit().toPlainText().isEmpty()) << "the list mode empties the text box";
    pane().showConversation(std::vector<MessageRecord> {MessageRecord {0, 0, 1, 1, "d", "h", "n", "t"}});
    pane().setMode(false, false);
    EXPECT_FALSE(isShown(*window, "PreviewLayout"));
    EXPECT_FALSE(window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffPreview"))->isSelected());
    EXPECT_EQ(list().rowCount(), 2) << "hiding keeps the content";

    pane().setMode(true, true);
    EXPECT_EQ(list().rowCount(), 0) << "the text-box mode empties the list";
    pane().showNote(NoteRecord {0, "", "t", "b"});
    // clear empties the box and hides both the pane and the switch.
    pane().clear();
    EXPECT_TRUE(edit().toPlainText().isEmpty());
    EXPECT_FALSE(isShown(*window, "PreviewLayout"));
    EXPECT_FALSE(isShown(*window, "SwitchLayout"));

    // A call shows its fields; an index out of range leaves nothing of the item before.
    EXPECT_EQ(paneModeOf(ItemKind::CallHistory), PaneMode::TextBox);
    // Calls belong to text-box mode, so the pane is set to it before the preview.
    pane().setMode(true, true);
    ScanResults results;
    // Three calls with only the first filled; the index passed to preview picks one.
    results.calls.resize(3);
    // A leading 1 marks the call deleted. 75 is its duration in seconds, written as 1 Min 15 Sec
    // (60 + 15).
    results.calls[0] = CallRecord {1, 1, 75, "2020-03-04 05:06:07", "+44 7700 900111", "Ann"};
    results.calls[0].direction = CallDirection::Outgoing;
    pane().preview(ItemKind::CallHistory, results, 0);
    EXPECT_EQ(
        edit().toPlainText(),
        QStringLiteral("  ---------------------------------------------------  \n"
                       "Name:\n    Ann\nPhone Number:\n    +44 7700 900111\nDate:\n    2020-03-04 05:06:07\n"
                       "Call Type:\n    Outgoing\nDuration:\n    1 Min 15 Sec\n"));
    QTextCursor cursor(edit().document());
    // Puts the cursor one character into the name, because charFormat reports the format of the
    // character before the cursor.
    cursor.setPosition(static_cast<int>(edit().toPlainText().indexOf(QStringLiteral("Ann"))) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), orange) << "a deleted call is orange";
    // Index 5 of an empty notes list must empty the box and leave nothing of the call.
    pane().preview(ItemKind::Notes, results, 5); // out of range
    runPendingEvents();
    EXPECT_TRUE(edit().toPlainText().isEmpty());
}

TEST_F(PreviewPane, SelectingARowOfTheScanPagePreviewsIt)
{
    auto control = std::make_shared<ScriptControl>();
    // The scan reads from a scripted source the test controls; letGoOn lets it run to its end.
    window->scanPage().setSourceFactory([control](BackupReader&) { return makeScriptedSource(control); });
    control->letGoOn();
    window->postMessage(1031, 1);
    // Waits until the scan has ended before selecting anything.
    ASSERT_TRUE(waitForScanEnd(*window));
    auto& tree = *window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    auto& items = *window->find<toolkit::ListUI>(QStringLiteral("DataList"));
    // Selects a category's node when it has one, then lets the selection reach the list and the
    // pane.
    const auto select = [&](ItemKind kind) {
        if (toolkit::TreeNode* node = categoryNode(*window, kind)) {
            tree.selectNode(node);
        }
        runPendingEvents();
    };

    select(ItemKind::Notes);
    items.selectRow(1);
    runPendingEvents();
    EXPECT_TRUE(isShown(*window, "PreviewLayout"));
    // The second note's text reaches the box.
    EXPECT_TRUE(edit().toPlainText().contains(QStringLiteral("Two")));

    select(ItemKind::Messages);
    items.selectRow(0);
    runPendingEvents();
    EXPECT_TRUE(isShown(*window, "MessagesList"));
    EXPECT_EQ(list().rowCount(), 3) << "the title and the conversation's two messages";

    // The switch hides the pane and shows it again.
    window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffPreview"))->setSelected(false);
    runPendingEvents();
    EXPECT_FALSE(isShown(*window, "PreviewLayout"));
    window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffPreview"))->setSelected(true);
    runPendingEvents();
    EXPECT_TRUE(isShown(*window, "PreviewLayout"));

    // Home resets the pane.
    ModalTestHook::setNextAnswer(1);
    click(*window, "BtnHome");
    // Home hides the pane and empties the list.
    EXPECT_FALSE(isShown(*window, "PreviewLayout"));
    EXPECT_EQ(list().rowCount(), 0);
}

// The pane follows the selection of the demo backup's lists: another category, or an item of
// another kind, leaves nothing of the item before on view, and a call shows its own fields.
TEST_F(PreviewPane, ThePaneShowsOnlyWhatIsSelectedNow)
{
    const std::string folder =
        writeBackup(program.backupRoot() + "/demo", backupNamed("Demo iPhone", "2021-01-01T10:00:00Z"),
                    BackupContent::Demo);
    BackupSummary summary;
    // Reading the demo backup's summary is expected to return 0.
    ASSERT_EQ(window->backupReader().readBackupSummary(summary, folder), 0);
    window->scanPage().setChosenBackup(summary);
    window->postMessage(1031, 1);
    ASSERT_TRUE(waitForScanEnd(*window));
    auto& tree = *window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    auto& items = *window->find<toolkit::ListUI>(QStringLiteral("DataList"));
    const ScanResults& results = window->scanPage().run()->results();
    // Fails the step when a category is absent or disabled, since each category used must have
    // items in the demo backup.
    const auto select = [&](ItemKind kind) {
        toolkit::TreeNode* node = categoryNode(*window, kind);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->enabled) << "the demo backup has " << itemKindName(kind);
        tree.selectNode(node);
        runPendingEvents();
    };

    // What each step expects on view after the switch.
    enum class Shown
    {
        Nothing,
        Call,
        ContactCard
    };
    // Each step shows the first item of one category, then switches to another and checks that
    // only the new selection is on view.
    const struct
    {
        ItemKind before;
        bool waitForIt; // until the item before is on view, else the category changes at once
        ItemKind after;
        bool rowAfter; // its first row is selected too
        Shown shown;
    } cases[] = {
        {ItemKind::Contacts, true, ItemKind::CallHistory, true, Shown::Call},
        {ItemKind::CallHistory, true, ItemKind::Contacts, true, Shown::ContactCard},
        {ItemKind::Notes, true, ItemKind::CallHistory, false, Shown::Nothing},
        {ItemKind::WhatsApp, true, ItemKind::Messages, false, Shown::Nothing},
        {ItemKind::Messages, true, ItemKind::WhatsApp, false, Shown::Nothing},
        {ItemKind::Messages, true, ItemKind::MessagesAttachments, false, Shown::Nothing},
        {ItemKind::CameraRoll, true, ItemKind::WhatsAppAttachments, false, Shown::Nothing},
        {ItemKind::CameraRoll, false, ItemKind::Notes, false, Shown::Nothing},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(std::string(itemKindName(step.before)) + " -> " + std::string(itemKindName(step.after)));
        select(step.before);
        items.selectRow(0);
        // The last step switches at once, before the item selected before may have appeared.
        if (step.waitForIt) {
            runPendingEvents();
            // Any kind of preview counts: list rows, a picture, or text in the box.
            ASSERT_TRUE(runEventsUntil([this] {
                return list().rowCount() > 0 || pane().pictureShown() || !edit().toPlainText().isEmpty();
            }));
        }
        select(step.after);
        if (step.rowAfter) {
            items.selectRow(0);
        }
        runPendingEvents();
        // The pane stays shown across the switch, even when it then shows nothing.
        EXPECT_TRUE(isShown(*window, "PreviewLayout")) << "the pane stays where it was";
        switch (step.shown) {
        case Shown::Nothing:
            EXPECT_EQ(list().rowCount(), 0);
            EXPECT_TRUE(edit().toPlainText().isEmpty()) << edit().toPlainText().toStdString();
            EXPECT_FALSE(isShown(*window, "LiveLayout"));
            break;
        case Shown::Call: {
            // The list row's tag is the call's index in the results; that call's address must
            // appear in the text.
            const CallRecord& call = results.calls.at(items.row(0).tag);
            EXPECT_EQ(list().rowCount(), 0) << "no contact card";
            EXPECT_TRUE(isShown(*window, "PreviewEdit"));
            EXPECT_TRUE(edit().toPlainText().contains(QString::fromStdString(call.address)))
                << edit().toPlainText().toStdString();
            break;
        }
        case Shown::ContactCard:
            EXPECT_EQ(list().rowCount(), 1);
            EXPECT_TRUE(edit().toPlainText().isEmpty());
            break;
        }
    }
}

// A video of the demo backup plays in the pane; another category empties the pane, and the
// player goes with it, ended and reaped.
TEST_F(PreviewPane, AnotherCategoryStopsAndReapsThePlayingVideo)
{
    useTestPlayer(program / "players", TestPlayer::Playing);
    const std::string folder =
        writeBackup(program.backupRoot() + "/demo", backupNamed("Demo iPhone", "2021-01-01T10:00:00Z"),
                    BackupContent::Demo);
    BackupSummary summary;
    ASSERT_EQ(window->backupReader().readBackupSummary(summary, folder), 0);
    window->scanPage().setChosenBackup(summary);
    window->postMessage(1031, 1);
    ASSERT_TRUE(waitForScanEnd(*window));
    auto& tree = *window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    auto& items = *window->find<toolkit::ListUI>(QStringLiteral("DataList"));
    const ScanResults& results = window->scanPage().run()->results();
    // Opens the camera roll category, which holds the demo's movie.
    tree.selectNode(categoryNode(*window, ItemKind::CameraRoll));
    runPendingEvents();
    int videoRow = -1;
    // Finds the row whose tagged item is the demo's movie.
    for (int row = 0; row < items.rowCount() && videoRow < 0; ++row) {
        if (results.cameraRoll.at(items.row(row).tag).name == "IMG_0005.MOV") {
            videoRow = row;
        }
    }
    ASSERT_GE(videoRow, 0);
    ModalTestHook::setNextAnswer([](toolkit::WindowImplBase&) {}); // a large copy closes by itself
    items.selectRow(videoRow);
    // Selecting the row copies the movie and starts the player; waits until it plays.
    ASSERT_TRUE(runEventsUntil([this] { return pane().player().isPlaying(); }));
    const int player = pane().player().processId();
    EXPECT_TRUE(pane().videoPanel()->isVisible());

    // Another category empties the pane, which ends the player.
    tree.selectNode(categoryNode(*window, ItemKind::Notes));
    runPendingEvents();
    EXPECT_FALSE(pane().player().isRunning());
    EXPECT_NE(::kill(player, 0), 0) << "ended and reaped";
    EXPECT_FALSE(pane().videoPanel()->isVisible());
}

// The strip between the list and the pane resizes the pane when dragged, within the room the
// list keeps for its columns; a click that does not move still shows or hides the pane, and the
// width chosen stays for the session.
TEST_F(PreviewPane, TheStripBesideThePaneDragsItsWidth)
{
    auto control = std::make_shared<ScriptControl>();
    window->scanPage().setSourceFactory([control](BackupReader&) { return makeScriptedSource(control); });
    control->letGoOn();
    window->postMessage(1031, 1);
    ASSERT_TRUE(waitForScanEnd(*window));
    auto& tree = *window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    auto& items = *window->find<toolkit::ListUI>(QStringLiteral("DataList"));
    // Puts a note on view so the pane is shown beside the list.
    tree.selectNode(categoryNode(*window, ItemKind::Notes));
    runPendingEvents();
    items.selectRow(0);
    runPendingEvents();
    QWidget& paneWidget = window->findControl(QStringLiteral("PreviewLayout"))->widget();
    QWidget& listArea = window->findControl(QStringLiteral("DataListArea"))->widget();
    auto* option = window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffPreview"));
    ASSERT_EQ(paneWidget.width(), 240);

    // The mouse moves over the screen; the strip moves with the pane's width under it.
    const auto drag = [option](int by) {
        // Presses at the option's centre, moves in two steps and releases. Each point is mapped
        // from screen coordinates, because the option moves as the pane's width changes.
        const QPoint start = option->mapToGlobal(option->rect().center());
        QTest::mousePress(option, Qt::LeftButton, {}, option->mapFromGlobal(start));
        QTest::mouseMove(option, option->mapFromGlobal(start + QPoint(by / 2, 0)));
        QTest::mouseMove(option, option->mapFromGlobal(start + QPoint(by, 0)));
        QTest::mouseRelease(option, Qt::LeftButton, {}, option->mapFromGlobal(start + QPoint(by, 0)));
        runPendingEvents();
    };
    // The list's and the pane's minimum widths bound every drag.
    const int listMinimum = window->findControl(QStringLiteral("DataListArea"))->hints().minWidth;
    const int paneMinimum = window->findControl(QStringLiteral("PreviewLayout"))->hints().minWidth;
    // Each drag starts from the width the last one left. -60 takes 240 to 300 and +30 takes it to
    // 270. -2000 stops where the list reaches its minimum, +2000 stops at the pane's minimum, and
    // -40 then adds 40.
    const struct
    {
        int by;
        int paneWidth; // -1: as wide as the list's minimum allows
    } drags[] = {{-60, 300}, {30, 270}, {-2000, -1}, {2000, paneMinimum}, {-40, paneMinimum + 40}};
    for (const auto& [by, paneWidth] : drags) {
        SCOPED_TRACE(by);
        drag(by);
        EXPECT_TRUE(option->isSelected()) << "a drag is no click";
        EXPECT_TRUE(isShown(*window, "PreviewLayout"));
        if (paneWidth >= 0) {
            EXPECT_EQ(paneWidget.width(), paneWidth);
        } else {
            EXPECT_EQ(listArea.width(), listMinimum);
        }
        EXPECT_GE(listArea.width(), listMinimum);
    }

    // A click hides the pane and shows it again at the chosen width; another category keeps it.
    QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
    runPendingEvents();
    // A click without movement hides the pane; the second click shows it again at the dragged
    // width.
    EXPECT_FALSE(isShown(*window, "PreviewLayout"));
    QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
    runPendingEvents();
    EXPECT_TRUE(isShown(*window, "PreviewLayout"));
    EXPECT_EQ(paneWidget.width(), paneMinimum + 40);
    // Another category and row keep the chosen width.
    tree.selectNode(categoryNode(*window, ItemKind::Messages));
    runPendingEvents();
    items.selectRow(0);
    runPendingEvents();
    EXPECT_EQ(paneWidget.width(), paneMinimum + 40);

    // A wider window lets the pane grow further; narrowing it again takes the room from the pane,
    // never from the list's minimum.
    const QSize original = window->size();
    // 400 more pixels of window let the pane grow further, and the drag again stops at the list's
    // minimum.
    window->resize(original.width() + 400, original.height());
    runPendingEvents();
    drag(-2000);
    EXPECT_EQ(listArea.width(), listMinimum);
    // Back at the old width, the room is taken from the pane: the list keeps its minimum and both
    // fit in the window.
    window->resize(original);
    runPendingEvents();
    EXPECT_GE(listArea.width(), listMinimum);
    EXPECT_LE(paneWidget.width() + listArea.width(), original.width());
}

} // namespace
} // namespace lumidex::app
