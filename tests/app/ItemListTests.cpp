// The item lists: the cells, icons and deleted marking of each category's rows, and in the
// real window the check boxes mirrored from the item map, ticking a category or a row, the
// deleted-only filter with its count, and the list of apps with its files and the way back;
// on the demo backup cut cells, sorting by a column, the keys, the conversation and date of the
// attachment lists, and widths and sort kept per category, also by the next window, with the
// preview pane's width.
#include "app/CScanVrtWnd.h"
#include "app/CategoryTree.h"
#include "app/ItemListRows.h"
#include "app/ListLayoutFile.h"
#include "store/ListOrder.h"
#include "store/ScanRun.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/app/ScriptedScanSource.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/SplitterUI.h"
#include "toolkit/TreeUI.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using namespace testing;
using namespace std::string_literals;
using toolkit::CheckState;

// Gives the cell's text, or the marker "<no cell>" when the row has fewer cells than the column
// asked for. A missing column then fails an expectation with a readable value instead of reading
// past the end of the cells.
QString cellText(const toolkit::ListRow& row, int column)
{
    return column < static_cast<int>(row.cells.size()) ? row.cells[static_cast<std::size_t>(column)].text
                                                       : QStringLiteral("<no cell>");
}

// The text is cut at the first "(" and the new count is appended in brackets. "Notes (12) (old)"
// with 3 drops both bracketed parts and gives "Notes (3)". A name with no bracket gets the count
// with no space before it: "Voicemail" with 1 gives "Voicemail(1)".
TEST(CategoryTree, TheCountReplacesEverythingFromTheFirstBracket)
{
    EXPECT_EQ(countText(QStringLiteral("Camera Roll (0)"), 37), QStringLiteral("Camera Roll (37)"));
    EXPECT_EQ(countText(QStringLiteral("Notes (12) (old)"), 3), QStringLiteral("Notes (3)"));
    EXPECT_EQ(countText(QStringLiteral("Voicemail"), 1), QStringLiteral("Voicemail(1)"));
}

TEST(ItemListRows, CallsShowDirectionDurationAndState)
{
    // The three texts expected in the row's direction, duration and state cells (columns 4, 5 and
    // 6) for one call record.
    struct Case
    {
        CallRecord call;
        const char* direction;
        const char* duration;
        const char* state;
    };
    // As the expectations show, a first field of 1 marks the call "Deleted" and a second field of
    // 1 makes it "Incoming". The third field is the length in seconds. 75 s reads "1 Min 15 Sec".
    // 3725 s is 3600 + 120 + 5 and reads "1 Hour 2 Min", so the seconds are dropped once there are
    // hours. A length of zero is "Missed" when incoming and "Canceled" when outgoing, and
    // unknownDuration leaves the cell empty.
    const Case cases[] = {
        {CallRecord {0, 1, 0, "2020-01-01 10:00:00", "+1", "Ann"}, "Incoming", "Missed", "Normal"},
        {CallRecord {0, 0, 75, "2020-01-01 10:00:00", "+1", "Ann"}, "Outgoing", "1 Min 15 Sec", "Normal"},
        {CallRecord {1, 0, 0, "2020-01-01 10:00:00", "+1", ""}, "Outgoing", "Canceled", "Deleted"},
        {CallRecord {0, 1, 3725, "2020-01-01 10:00:00", "+1", ""}, "Incoming", "1 Hour 2 Min", "Normal"},
        // Where the database keeps the direction, it decides: an unanswered incoming call is
        // missed, an outgoing one of no length canceled.
        {CallRecord {0, 0, 0, "2020-01-01 10:00:00", "+1", "", CallDirection::Incoming}, "Incoming", "Missed",
         "Normal"},
        {CallRecord {0, 1, 0, "2020-01-01 10:00:00", "+1", "", CallDirection::Outgoing}, "Outgoing",
         "Canceled", "Normal"},
        {CallRecord {0, 1, 4, "2020-01-01 10:00:00", "+1", "", CallDirection::Incoming}, "Incoming", "4 Sec",
         "Normal"},
        {CallRecord {0, 0, unknownDuration, "2020-01-01 10:00:00", "+1", ""}, "Outgoing", "", "Normal"},
    };
    // A default ListWords gives the English words that every case expects.
    for (const Case& each : cases) {
        const toolkit::ListRow row = callRow(each.call, ListWords {});
        EXPECT_EQ(cellText(row, 4), QString::fromLatin1(each.direction));
        EXPECT_EQ(cellText(row, 5), QString::fromLatin1(each.duration));
        EXPECT_EQ(cellText(row, 6), QString::fromLatin1(each.state));
    }
}

TEST(ItemListRows, TheWordsOfCallsAppsUnnamedContactsAndTheOwnerAreTheGivenOnes)
{
    // Each word is wrapped in angle brackets, so a cell holding a word from anywhere but this
    // ListWords would not match.
    ListWords words;
    // In order: outgoing, incoming, missed, canceled, then the hour, minute and second units, as
    // the expectations below pair them.
    words.call = {"<out>", "<in>", "<missed>", "<canceled>", {"<h>", "<m>", "<s>"}};
    words.deleted = "<deleted>";
    words.normal = "<normal>";
    words.folder = "<folder>";
    const toolkit::ListRow missed = callRow(CallRecord {0, 1, 0, "2020-01-01 10:00:00", "+1", "Ann"}, words);
    EXPECT_EQ(cellText(missed, 4), QStringLiteral("<in>"));
    EXPECT_EQ(cellText(missed, 5), QStringLiteral("<missed>"));
    EXPECT_EQ(cellText(missed, 6), QStringLiteral("<normal>"));
    const toolkit::ListRow answered =
        callRow(CallRecord {1, 0, 3725, "2020-01-01 10:00:00", "+1", ""}, words);
    EXPECT_EQ(cellText(answered, 4), QStringLiteral("<out>"));
    // Only the units are taken from the words. The numbers of 3725 s stay as they are, so the cell
    // reads "1 <h> 2 <m>".
    EXPECT_EQ(cellText(answered, 5), QStringLiteral("1 <h> 2 <m>"));
    EXPECT_EQ(cellText(answered, 6), QStringLiteral("<deleted>"));
    // The length cell's sort value is the raw number of seconds, not its translated text. Sorting
    // by duration therefore orders 4 s before 75 s in any language.
    ASSERT_GT(answered.sortValues.size(), 5U);
    EXPECT_EQ(answered.sortValues[5], 3725) << "the length sorts by its seconds in every language";
    const toolkit::ListRow canceled = callRow(CallRecord {0, 0, 0, "2020-01-01 10:00:00", "+1", ""}, words);
    EXPECT_EQ(cellText(canceled, 5), QStringLiteral("<canceled>"));
    // appRow puts the folder word into the type cell, column 2.
    EXPECT_EQ(cellText(appRow("Notes+", words), 2), QStringLiteral("<folder>"));

    // The stand-in name of a contact without one, and the owner as sender, are the language's.
    words.noName = "<no name>";
    words.me = "<me>";
    // The unnamed flag, not the name text, chooses the word for a contact without a name. The same
    // name "No Name" without the flag is shown as written.
    ContactRecord unnamed;
    unnamed.name = "No Name";
    unnamed.unnamed = true;
    EXPECT_EQ(cellText(contactRow(unnamed, words), 1), QStringLiteral("<no name>"));
    ContactRecord namedSo;
    namedSo.name = "No Name";
    EXPECT_EQ(cellText(contactRow(namedSo, words), 1), QStringLiteral("No Name")) << "a real name stays";
    // isFromMe alone makes the sender the owner's word, whatever senderName holds.
    WhatsAppMessage mine;
    mine.isFromMe = 1;
    mine.senderName = "Me";
    EXPECT_EQ(cellText(whatsAppRow(mine, words), 2), QStringLiteral("<me>"));
    WhatsAppMessage theirs;
    theirs.senderName = "Bea";
    EXPECT_EQ(cellText(whatsAppRow(theirs, words), 2), QStringLiteral("Bea"));
    words.unknown = "<unknown>";
    // A handle equal to unknownAddress is shown as the unknown word.
    MessageRecord lost;
    lost.isDeleted = 1;
    lost.handle = std::string(unknownAddress);
    EXPECT_EQ(cellText(messageRow(lost, words), 2), QStringLiteral("<unknown>"));
}

TEST(ItemListRows, AContactShowsOnlyItsFirstNumber)
{
    // The numbers field holds two lines, and only the text before the first line break reaches
    // column 3. Names in column 1 are centred and the company in column 2 is left-aligned.
    const toolkit::ListRow row =
        contactRow(ContactRecord {0, "a@b.c", "", "", "https://x", "111\n222", "Org", "Ann"}, ListWords {});
    EXPECT_EQ(cellText(row, 3), QStringLiteral("111"));
    EXPECT_EQ(row.cells[1].style, toolkit::CellStyle::Centre);
    EXPECT_EQ(row.cells[2].style, toolkit::CellStyle::Left);
}

TEST(ItemListRows, AttachmentsGetTheVideoOrPhotoIconByExtensionAndSizesAsPeopleReadThem)
{
    // The source rectangles of the video and photo icons in the row's image. The expectations
    // compare them against the icon cell, column 1.
    const QRect video(56, 465, 18, 18);
    const QRect photo(29, 465, 18, 18);
    ListWords german;
    german.decimalMark = ',';
    // Each tuple holds a file name, a size in bytes, the expected icon, the English size text and
    // the size text with a comma as decimal mark.
    const std::tuple<const char*, std::uint64_t, QRect, const char*, const char*> cases[] = {
        {"clip.MOV", 1073741824, video, "1.00 GB", "1,00 GB"},
        {"clip.lrv", 1023, video, "1023 Bytes", "1023 Bytes"},
        {"photo", 1536, photo, "1.50 KB", "1,50 KB"},
        {"a.mov.jpg", 10, photo, "10 Bytes", "10 Bytes"},
    };
    // The extension test ignores case ("MOV", "lrv"). Only the last extension counts, so
    // "a.mov.jpg" is a photo, and a name with no extension gets the photo icon. Sizes step by
    // 1024: 1073741824 is 1024³ and reads "1.00 GB", 1023 stays in bytes, and 1536/1024 gives
    // "1.50 KB". The decimal mark is the only thing that changes the German text.
    for (const auto& [name, size, icon, sizeShown, germanSize] : cases) {
        const toolkit::ListRow row = attachmentRow(name, size, nullptr, ListWords {});
        EXPECT_EQ(row.cells[1].image.source.value_or(QRect()), icon) << name;
        EXPECT_EQ(cellText(row, 2), QString::fromLatin1(sizeShown)) << name;
        EXPECT_EQ(cellText(attachmentRow(name, size, nullptr, german), 2), QString::fromLatin1(germanSize))
            << name;
    }
}

TEST(ItemListRows, AConversationWithOneDeletedMessageIsMarkedAndShowsItsNewestMessage)
{
    ConversationMap conversations;
    // Ten messages of conversation 4, whose dates rise with the index. Only message 3 has its
    // first field set, and that marks it deleted.
    for (int index = 0; index < 10; ++index) {
        conversations[4].push_back(MessageRecord {index == 3 ? 1 : 0, 0, index, 4,
                                                  "2020-01-0" + std::to_string(index) + " 10:00:00", "+1 555",
                                                  "Ann", "message " + std::to_string(index)});
    }
    // conversationList turns the map into one record per conversation, so ten messages give a
    // single entry.
    const std::vector<MessageRecord> list = conversationList(conversations);
    ASSERT_EQ(list.size(), 1U);
    // The row shows "message 9", the one with the latest date. One deleted message among the ten
    // is enough to colour the row orange and give its icon cell the source rectangle (182, 312,
    // 16, 16).
    const toolkit::ListRow row = messageRow(list[0], ListWords {});
    EXPECT_EQ(cellText(row, 4), QStringLiteral("message 9"));
    EXPECT_EQ(row.textColor, QColor(0xF3, 0x73, 0x02));
    EXPECT_EQ(row.cells[1].image.source.value_or(QRect()), QRect(182, 312, 16, 16));
    EXPECT_FALSE(messageRow(MessageRecord {}, ListWords {}).textColor.isValid())
        << "a row of no deleted record keeps the list's colour";
}

TEST(ItemListRows, EveryLayoutHasItsColumns)
{
    // For each layout, the expected titles and default widths of its visible columns. Entry n of a
    // ColumnSet is the window list's column n + 1. For example, the call list's column 2 later
    // shows the 150 given here to "Phone Number".
    const std::pair<ListLayout, std::vector<std::pair<const char*, int>>> layouts[] = {
        {ListLayout::Notes, {{"Title", 100}, {"Date", 110}, {"Note", 0}}},
        {ListLayout::Calls,
         {{"User Name", 150},
          {"Phone Number", 150},
          {"Date", 130},
          {"Call Type", 100},
          {"Duration", 100},
          {"Status", 0}}},
        {ListLayout::Apps, {{"App Name", 300}, {"Type", 0}}},
        {ListLayout::Attachments,
         {{"File Name", 160}, {"File Size", 80}, {"Date", 130}, {"Conversation", 0}}},
        {ListLayout::AppFiles, {{"File Name", 200}, {"App Name", 200}, {"Size", 0}}},
        {ListLayout::WhatsApp, {{"Chats", 150}, {"Name", 150}, {"Phone", 0}}},
    };
    // Every entry past the expected ones must be hidden, so a layout shows no stray columns.
    for (const auto& [layout, expected] : layouts) {
        const ColumnSet& columns = columnsOf(layout);
        for (std::size_t index = 0; index < columns.size(); ++index) {
            const bool shown = index < expected.size();
            EXPECT_EQ(columns[index].visible, shown) << index;
            if (shown) {
                EXPECT_STREQ(columns[index].title, expected[index].first);
                EXPECT_EQ(columns[index].width, expected[index].second);
            }
        }
    }
}

// Runs the real main window over a scripted scan. The scan source factory is installed before the
// scan is started, so the scan reads the script instead of a backup. SetUp asserts that the scan
// ends, so a hung scan stops the test before any list is read.
class ItemLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.copyShippedLanguages();
        window = showMainWindow(program.texts());
        // The factory ignores the BackupReader and builds the source from the shared control each
        // time it is called.
        window->scanPage().setSourceFactory([this](BackupReader&) { return makeScriptedSource(control); });
        control->letGoOn();
        window->postMessage(1031, 1);
        ASSERT_TRUE(waitForScanEnd(*window));
    }
    void TearDown() override
    {
        // The window is destroyed before the modal hook is reset.
        window.reset();
        toolkit::ModalTestHook::reset();
    }

    toolkit::TreeUI& tree() const { return *window->find<toolkit::TreeUI>(QStringLiteral("NodeTree")); }
    toolkit::ListUI& list() const { return *window->find<toolkit::ListUI>(QStringLiteral("DataList")); }
    toolkit::TreeNode* nodeOf(ItemKind kind) const { return categoryNode(*window, kind); }
    // Selecting a node refills the list only once pending events have run. Without running them,
    // checks() and visibleRows() would still read the previous category.
    void select(ItemKind kind)
    {
        tree().selectNode(nodeOf(kind));
        runPendingEvents();
    }
    // The check state of each row, in the order the list shows them.
    std::vector<CheckState> checks() const
    {
        std::vector<CheckState> states;
        for (int row = 0; row < list().rowCount(); ++row) {
            states.push_back(list().row(row).check);
        }
        return states;
    }
    // The deleted-only filter hides rows rather than removing them, so rowCount stays the same and
    // only the hidden flags change.
    int visibleRows() const
    {
        int shown = 0;
        for (int row = 0; row < list().rowCount(); ++row) {
            shown += list().row(row).hidden ? 0 : 1;
        }
        return shown;
    }
    // The statistics label is compared as text before and after a change instead of being parsed.
    std::string statistics() const { return textOf(*window, "LblStatistics").toStdString(); }

    TestProgram program;
    // Shared with the factory lambda installed in SetUp.
    std::shared_ptr<ScriptControl> control = std::make_shared<ScriptControl>();
    std::unique_ptr<CMainWnd> window;
};

TEST_F(ItemLists, TickingACategoryTicksItsRowsAndRecoverFollowsTheTickedItems)
{
    // The scripted scan lists the camera roll first, with both of its rows ticked.
    ASSERT_EQ(window->scanPage().listedCategory(), ItemKind::CameraRoll);
    EXPECT_EQ(checks(), std::vector<CheckState>(2, CheckState::Checked));
    EXPECT_EQ(list().column(1)->text(), QStringLiteral("File Name"));

    const std::string allTicked = statistics();
    // The category node's box unticks every row of the category at once and changes the
    // statistics.
    tree().clickCheck(nodeOf(ItemKind::CameraRoll));
    runPendingEvents();
    EXPECT_EQ(checks(), std::vector<CheckState>(2, CheckState::Unchecked));
    EXPECT_NE(statistics(), allTicked);
    EXPECT_TRUE(isEnabled(*window, "BtnRecovery")) << "other categories are still ticked";

    // With the camera roll, these four are all the ticked categories of the scripted scan. Once
    // they are unticked, nothing is left and recovery is disabled.
    for (const ItemKind kind :
         {ItemKind::Messages, ItemKind::Notes, ItemKind::AppPhotos, ItemKind::AppVideos}) {
        tree().clickCheck(nodeOf(kind));
    }
    runPendingEvents();
    EXPECT_FALSE(isEnabled(*window, "BtnRecovery")) << "nothing ticked";

    // Ticking one row of an unticked category makes its node Partial and enables recovery again.
    list().clickCheck(1);
    runPendingEvents();
    EXPECT_EQ(checks(), (std::vector<CheckState> {CheckState::Unchecked, CheckState::Checked}));
    EXPECT_EQ(nodeOf(ItemKind::CameraRoll)->check, CheckState::Partial);
    EXPECT_TRUE(isEnabled(*window, "BtnRecovery"));

    // The boxes come from the item map each time the list is filled.
    select(ItemKind::Notes);
    EXPECT_EQ(checks(), std::vector<CheckState>(2, CheckState::Unchecked));
    select(ItemKind::CameraRoll);
    EXPECT_EQ(checks(), (std::vector<CheckState> {CheckState::Unchecked, CheckState::Checked}));
}

TEST_F(ItemLists, TheDeletedOnlyFilterHidesRowsAndCountsThemAsFiltered)
{
    // Notes shows its text in column 3.
    select(ItemKind::Notes);
    EXPECT_EQ(list().column(3)->text(), QStringLiteral("Note"));
    EXPECT_EQ(visibleRows(), 2);
    const std::string before = statistics();
    // The filter acts once pending events run.
    window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->setSelected(true);
    runPendingEvents();

    // The count label shows how many rows the filter hid, here both notes.
    EXPECT_EQ(visibleRows(), 0) << "the readers mark no note deleted";
    EXPECT_TRUE(isShown(*window, "LblFilterCount"));
    EXPECT_EQ(textOf(*window, "LblFilterCount"), QStringLiteral("Files Filtered: 2 item(s)"));
    EXPECT_NE(statistics(), before);

    // Another category keeps its rows, and shows the option off.
    select(ItemKind::CameraRoll);
    EXPECT_EQ(visibleRows(), 2);
    EXPECT_FALSE(window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->isSelected());
    EXPECT_FALSE(isShown(*window, "LblFilterCount"));
    window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->setSelected(true);
    runPendingEvents();
    EXPECT_EQ(visibleRows(), 1) << "the picture in the library's Recently Deleted stays";
    EXPECT_EQ(cellText(list().row(1), 1), QStringLiteral("IMG_0002.JPG"));
    EXPECT_EQ(list().row(1).textColor, QColor(0xF3, 0x73, 0x02));
    window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->setSelected(false);
    runPendingEvents();

    // Coming back to Notes shows its filter still on. The option's state is kept per category, as
    // it was for the camera roll.
    select(ItemKind::Notes);
    EXPECT_EQ(visibleRows(), 0) << "the notes stay filtered";
    window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->setSelected(false);
    runPendingEvents();
    EXPECT_EQ(visibleRows(), 2);
    // With every filter off, the statistics read exactly as they did before the filter.
    EXPECT_EQ(statistics(), before);
}

TEST_F(ItemLists, AppCategoriesListTheirAppsByNameAndADoubleClickOpensAnAppsFiles)
{
    // An app category lists its apps sorted by name, with "Folder" as the type.
    select(ItemKind::AppPhotos);
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_EQ(cellText(list().row(0), 1), QStringLiteral("Alpha"));
    EXPECT_EQ(cellText(list().row(1), 1), QStringLiteral("Zeta"));
    EXPECT_EQ(cellText(list().row(0), 2), QStringLiteral("Folder"));
    EXPECT_EQ(list().column(2)->text(), QStringLiteral("Type"));
    EXPECT_FALSE(isShown(*window, "BtnBackAppDir"));

    // A double click on an app row replaces the list with that app's files. Column 2 names the
    // app, column 3 shows the size, and the back button appears.
    list().notify(toolkit::events::listItemDoubleClick, 0);
    runPendingEvents();
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_EQ(cellText(list().row(0), 1), QStringLiteral("a1.JPG"));
    EXPECT_EQ(cellText(list().row(1), 2), QStringLiteral("Alpha"));
    EXPECT_EQ(list().column(3)->text(), QStringLiteral("Size"));
    EXPECT_TRUE(isShown(*window, "BtnBackAppDir"));

    list().clickCheck(0); // untick one of Alpha's two photos
    runPendingEvents();
    EXPECT_EQ(nodeOf(ItemKind::AppPhotos)->check, CheckState::Partial);

    // The back button returns to the app rows. Alpha's row is Partial because only one of its two
    // files is ticked.
    click(*window, "BtnBackAppDir");
    EXPECT_FALSE(isShown(*window, "BtnBackAppDir"));
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_EQ(checks(), (std::vector<CheckState> {CheckState::Partial, CheckState::Checked}));

    // An app's box ticks all its files.
    list().clickCheck(0);
    runPendingEvents();
    EXPECT_EQ(checks(), (std::vector<CheckState> {CheckState::Checked, CheckState::Checked}));
    EXPECT_EQ(nodeOf(ItemKind::AppPhotos)->check, CheckState::Checked);
}

TEST_F(ItemLists, ConversationsAreOneRowEach)
{
    // Each conversation is a single row. Column 4 shows its newest message and column 1 the
    // contact.
    select(ItemKind::Messages);
    ASSERT_EQ(list().rowCount(), 2);
    EXPECT_EQ(cellText(list().row(0), 4), QStringLiteral("newest"));
    EXPECT_EQ(cellText(list().row(0), 1), QStringLiteral("Ann"));
    EXPECT_EQ(cellText(list().row(1), 2), QStringLiteral("+1 556"));
    EXPECT_EQ(list().column(3)->text(), QStringLiteral("Date"));
    // The date column is at least as wide as a full date and time needs in the list's font.
    EXPECT_GE(list().column(3)->hints().width, list().cellWidthFor(QStringLiteral("2024-02-24 20:09:00")))
        << "a date is never cut";
}

TEST_F(ItemLists, TicksAndTheDeletedOnlyFilterFollowTheItemsOfASortedList)
{
    ASSERT_EQ(window->scanPage().listedCategory(), ItemKind::CameraRoll);
    // Column 2 is the camera roll's size column.
    QWidget* size = list().column(2);
    // The first click sorts ascending and the second reverses, so two clicks put the larger photo
    // first.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(size, Qt::LeftButton, {}, QPoint(size->width() / 2, size->height() / 2));
    }
    runPendingEvents();
    ASSERT_EQ(cellText(list().row(0), 1), QStringLiteral("IMG_0002.JPG")) << "the larger photo first";

    // The first row's box unticks the first row's photo, not the first photo.
    list().clickCheck(0);
    runPendingEvents();
    // Leaving and coming back refills the list. It comes back sorted, and the boxes are read again
    // from the item map.
    select(ItemKind::Notes);
    select(ItemKind::CameraRoll);
    ASSERT_EQ(cellText(list().row(0), 1), QStringLiteral("IMG_0002.JPG")) << "the list comes back sorted";
    EXPECT_EQ(checks(), (std::vector<CheckState> {CheckState::Unchecked, CheckState::Checked}));

    // A row is selected first so the test can check that turning the filter on clears the
    // selection.
    list().selectRow(1);
    window->find<toolkit::OptionUI>(QStringLiteral("OptOnOffFilter"))->setSelected(true);
    runPendingEvents();
    ASSERT_EQ(cellText(list().row(0), 1), QStringLiteral("IMG_0002.JPG")) << "filtering keeps the order";
    EXPECT_FALSE(list().row(0).hidden) << "the deleted photo stays";
    // Row 1 is the photo not marked deleted, so the filter hides it while row 0 keeps its place.
    EXPECT_TRUE(list().row(1).hidden);
    EXPECT_EQ(list().selectedRow(), -1) << "filtering clears the selection, as before";
    EXPECT_EQ(checks(), (std::vector<CheckState> {CheckState::Unchecked, CheckState::Checked}));
}

// Runs the main window over a demo backup written under the program's backup root, scanned with
// the scan button. Row tags index into the vectors of the scan results, which is how the tests
// below find the record behind a sorted row.
class DemoItemLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.copyShippedLanguages();
        writeBackup(program.backupRoot() + "/demo", backupNamed("Anna's iPhone", "2024-03-02T18:45:10Z"),
                    BackupContent::Demo);
        window = showMainWindow(program.texts());
        click(*window, "BtnScan");
        ASSERT_TRUE(waitForScanEnd(*window));
    }
    void TearDown() override
    {
        window.reset();
        toolkit::ModalTestHook::reset();
    }

    toolkit::ListUI& list() const { return *window->find<toolkit::ListUI>(QStringLiteral("DataList")); }
    // The viewport of the scroll area inside the list. Its height tells which rows are actually on
    // screen.
    QWidget* body() const { return list().findChild<QAbstractScrollArea*>()->viewport(); }
    // The results of the window's scan run. Each row's tag is an index into one of their vectors.
    const ScanResults& results() const { return window->scanPage().run()->results(); }
    void select(ItemKind kind)
    {
        auto* tree = window->find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
        tree->selectNode(categoryNode(*window, kind));
        runPendingEvents();
        // These ASSERTs leave only this helper, as ASSERT does in a void function, and the calling
        // test goes on. More than one row is required so the order checks compare at least one
        // pair.
        ASSERT_EQ(window->scanPage().listedCategory(), kind);
        ASSERT_GT(list().rowCount(), 1) << itemKindName(kind);
    }
    void clickTitle(int column)
    {
        QWidget* title = list().column(column);
        // Clicks the middle of the column's title.
        QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(title->width() / 2, title->height() / 2));
        runPendingEvents();
    }
    // Presses the left button at `at` of `widget`, moves `by` pixels sideways and lets go.
    static void drag(QWidget& widget, QPoint at, int by)
    {
        // Each event is delivered at once with sendEvent, with its global position mapped from the
        // widget.
        const auto send = [&widget](QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
            QMouseEvent event(type, point, widget.mapToGlobal(point), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&widget, &event);
        };
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        // Two moves, to half the distance and then the whole of it, so the widget sees the drag in
        // steps before the release.
        send(QEvent::MouseMove, at + QPoint(by / 2, 0), Qt::LeftButton);
        send(QEvent::MouseMove, at + QPoint(by, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at + QPoint(by, 0), Qt::NoButton);
        runPendingEvents();
    }
    // The old window is destroyed before the new one is built and scans the demo backup again. A
    // test can then check what the new window starts with.
    void showNewWindow()
    {
        window.reset();
        window = showMainWindow(program.texts());
        click(*window, "BtnScan");
        ASSERT_TRUE(waitForScanEnd(*window));
    }
    // The width hint of the preview layout.
    int paneWidth() const { return window->findControl(QStringLiteral("PreviewLayout"))->hints().width; }
    // The tags of the rows in the order the list shows them.
    std::vector<quintptr> tags() const
    {
        std::vector<quintptr> order;
        for (int row = 0; row < list().rowCount(); ++row) {
            order.push_back(list().row(row).tag);
        }
        return order;
    }

    TestProgram program;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(DemoItemLists, ACutCellKeepsItsBeginningEndsInAnEllipsisAndHasItsWholeTextAsTooltip)
{
    struct Case
    {
        ItemKind kind;
        int column;
    };
    // One column per case, each with demo text longer than 64 pixels in at least one row.
    const Case cases[] = {
        {ItemKind::Contacts, 1},    // centred names
        {ItemKind::Contacts, 3},    // centred numbers
        {ItemKind::Contacts, 4},    // centred addresses
        {ItemKind::WhatsApp, 1},    // a chat's partner, left
        {ItemKind::WhatsApp, 2},    // centred member names
        {ItemKind::WhatsApp, 3},    // centred numbers
        {ItemKind::CallHistory, 2}, // plain
        {ItemKind::Notes, 3},       // a note's lines, left
    };
    for (const Case& each : cases) {
        select(each.kind);
        toolkit::ListHeaderItemUI& column = *list().column(each.column);
        // The column is narrowed to 64 pixels, so longer texts must be cut.
        column.setColumn(column.text(), 64, true);
        runPendingEvents();
        int checked = 0;
        for (int row = 0; row < list().rowCount(); ++row) {
            const QString whole = list().row(row).cells[static_cast<std::size_t>(each.column)].text;
            const QString shown = list().shownCellText(row, each.column);
            // Only texts wider than 64 pixels in the list's font have to be cut. Shorter ones must
            // appear unchanged.
            if (list().cellWidthFor(whole) <= 64) {
                EXPECT_EQ(shown, whole) << "a text that fits stays whole";
                continue;
            }
            ++checked;
            SCOPED_TRACE(std::string(itemKindName(each.kind)) + " " + whole.toStdString() + " as " +
                         shown.toStdString());
            ASSERT_GE(shown.size(), 2);
            // A cut text ends in the ellipsis character U+2026.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
            // Both sides are simplified, so differences in whitespace, such as line breaks in a
            // note, don't count against the kept beginning.
            EXPECT_TRUE(whole.simplified().startsWith(shown.chopped(1).simplified()));
            EXPECT_FALSE(shown.chopped(1).trimmed().isEmpty()) << "the cell keeps its first characters";
            // The tooltip is checked only for rows whose bottom lies inside the viewport. A point
            // 10 pixels into the column on the row's middle must give the whole text.
            const QRect rowRect = list().rowRect(row);
            if (rowRect.bottom() < body()->height()) {
                EXPECT_EQ(list().cellToolTip(QPoint(column.x() + 10, rowRect.center().y())), whole);
            }
        }
        // The demo data must produce at least one cut cell per case, or the case proves nothing.
        EXPECT_GT(checked, 0) << itemKindName(each.kind) << " has a text too long for the column";
    }
}

// A language's titles may be longer than the layout's widths ("Telefonnummer"): no title is cut.
TEST_F(DemoItemLists, EveryColumnTitleShowsWholeInGerman)
{
    // The language is switched before the new window is built, so its titles are German from the
    // start.
    program.texts().setLanguage("German");
    showNewWindow();
    for (const ItemKind kind : {ItemKind::Messages, ItemKind::Contacts, ItemKind::CallHistory,
                                ItemKind::Notes, ItemKind::WhatsApp, ItemKind::MessagesAttachments}) {
        select(kind);
        // Columns 1 to 6 cover every titled column of these lists. A column that doesn't exist, is
        // hidden or has no title is skipped.
        for (int index = 1; index <= 6; ++index) {
            const toolkit::ListHeaderItemUI* column = list().column(index);
            if (column == nullptr || !column->isVisible() || column->text().isEmpty()) {
                continue;
            }
            // Each column must be at least 16 pixels wider than its title's text in its own font.
            EXPECT_GE(column->width(), QFontMetrics(column->font()).horizontalAdvance(column->text()) + 16)
                << itemKindName(kind) << ": " << column->text().toStdString();
        }
    }
}

TEST_F(DemoItemLists, AClickOnATitleSortsByTheColumnsValueAndASecondClickReverses)
{
    select(ItemKind::CallHistory);
    const std::vector<CallRecord>& calls = results().calls;
    // Checks the call dates behind consecutive rows. The date texts are compared as strings, which
    // orders them by moment only because every date has the same fixed layout.
    const auto momentsInOrder = [&](bool ascending) {
        for (int row = 1; row < list().rowCount(); ++row) {
            const std::string& before = calls.at(list().row(row - 1).tag).dateText;
            const std::string& after = calls.at(list().row(row).tag).dateText;
            if (ascending ? after < before : before < after) {
                return false;
            }
        }
        return true;
    };
    // Column 3 is the date. The first click sorts ascending and the second reverses it.
    clickTitle(3);
    EXPECT_TRUE(momentsInOrder(true));
    clickTitle(3);
    EXPECT_TRUE(momentsInOrder(false));

    // Lengths by seconds: "1 Min 15 Sec" after "4 Sec", whatever their texts say.
    clickTitle(5);
    std::int32_t longest = -1;
    for (int row = 0; row < list().rowCount(); ++row) {
        const CallRecord& call = calls.at(list().row(row).tag);
        const QString shown = list().row(row).cells[5].text;
        if (shown.isEmpty()) {
            continue; // no length known: after every length
        }
        // A cell holding a unit word uses the call's duration. "Missed" and "Canceled" count as 0
        // seconds, and an empty cell is skipped because an unknown length sorts after every
        // length.
        const std::int32_t seconds = shown.contains(QLatin1String("Sec")) ||
                shown.contains(QLatin1String("Min")) || shown.contains(QLatin1String("Hour"))
            ? call.duration
            : 0;
        EXPECT_GE(seconds, longest) << shown.toStdString();
        longest = std::max(longest, seconds);
    }

    // Sizes by bytes, not by their texts.
    select(ItemKind::CameraRoll);
    // Column 2 is the size. The checks compare the byte sizes of the records behind the rows, not
    // the size texts.
    clickTitle(2);
    const std::vector<MediaFileItem>& photos = results().cameraRoll;
    for (int row = 1; row < list().rowCount(); ++row) {
        EXPECT_LE(photos.at(list().row(row - 1).tag).size, photos.at(list().row(row).tag).size);
    }
    clickTitle(2);
    for (int row = 1; row < list().rowCount(); ++row) {
        EXPECT_GE(photos.at(list().row(row - 1).tag).size, photos.at(list().row(row).tag).size);
    }
}

TEST_F(DemoItemLists, KeysMoveTheSelectionSpaceTicksAndEnterPreviews)
{
    select(ItemKind::Notes);
    // Keys go to the scroll area that holds the viewport, which must have focus.
    QWidget* keys = body()->parentWidget();
    keys->setFocus();
    // Two presses of Down end on row 1.
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Down);
    runPendingEvents();
    EXPECT_EQ(list().selectedRow(), 1);
    const QString before = textOf(*window, "PreviewEdit");
    // End selects the last row.
    QTest::keyClick(keys, Qt::Key_End);
    const int last = list().rowCount() - 1;
    EXPECT_EQ(list().selectedRow(), last);
    // Space unticks the selected row, which makes the Notes node Partial.
    QTest::keyClick(keys, Qt::Key_Space);
    runPendingEvents();
    EXPECT_EQ(list().row(last).check, CheckState::Unchecked);
    EXPECT_EQ(categoryNode(*window, ItemKind::Notes)->check, CheckState::Partial);
    // Moving with keys does not change the preview, which still shows what it showed before.
    EXPECT_EQ(textOf(*window, "PreviewEdit"), before) << "moving by keys previews nothing";

    // Return previews the selected note. The preview must contain the first 20 characters of its
    // body after whitespace is simplified.
    QTest::keyClick(keys, Qt::Key_Return);
    runPendingEvents();
    const NoteRecord& note = results().notes.at(list().row(last).tag);
    const QString body = QString::fromStdString(note.body).simplified();
    ASSERT_FALSE(body.isEmpty());
    EXPECT_TRUE(textOf(*window, "PreviewEdit").simplified().contains(body.left(20)))
        << textOf(*window, "PreviewEdit").toStdString();
}

TEST_F(DemoItemLists, AResizedColumnKeepsItsWidthWhenItsCategoryIsChosenAgain)
{
    select(ItemKind::Contacts);
    toolkit::ListHeaderItemUI* company = list().column(2);
    const int before = company->width();
    // The drag starts 2 pixels inside the title's right edge, where resizing starts, and moves 70
    // pixels right.
    drag(*company, QPoint(company->width() - 2, company->height() / 2), 70);
    EXPECT_EQ(company->width(), before + 70);
    // The contacts list is then sorted by column 4.
    clickTitle(4);

    select(ItemKind::CallHistory);
    // The call list's column 2 keeps the 150 its layout gives "Phone Number", and the call list
    // has no sort.
    EXPECT_EQ(list().column(2)->width(), 150) << "another category has its own widths";
    EXPECT_EQ(list().sortColumn(), -1);
    select(ItemKind::Contacts);
    // Coming back restores both the dragged width and the ascending sort by column 4.
    EXPECT_EQ(list().column(2)->width(), before + 70);
    EXPECT_EQ(list().sortColumn(), 4);
    EXPECT_EQ(list().column(4)->sortIndicator(), Qt::AscendingOrder);
}

TEST_F(DemoItemLists, WidthsSortAndThePanesWidthSurviveANewWindow)
{
    select(ItemKind::Contacts);
    toolkit::ListHeaderItemUI* company = list().column(2);
    // Width expected after the 70-pixel drag below.
    const int companyWidth = company->width() + 70;
    drag(*company, QPoint(company->width() - 2, company->height() / 2), 70);
    // Two clicks leave column 4 sorted in descending order.
    clickTitle(4);
    clickTitle(4);
    ASSERT_EQ(list().sortOrder(), Qt::DescendingOrder);
    // Selecting a row shows the preview, and with it the splitter named SwitchLayout.
    list().selectRow(0);
    runPendingEvents();
    ASSERT_TRUE(isShown(*window, "SwitchLayout"));
    auto* splitter = window->find<toolkit::SplitterUI>(QStringLiteral("SwitchLayout"));
    const int layoutPane = paneWidth();
    // Dragging the splitter 60 pixels left widens the pane, because the pane lies to the
    // splitter's right.
    drag(*splitter, QPoint(splitter->width() / 2, splitter->height() / 2), -60);
    const int draggedPane = paneWidth();
    ASSERT_GT(draggedPane, layoutPane) << "the pane is right of the strip";

    // Everything checked after this is read by the new window.
    showNewWindow();
    EXPECT_EQ(paneWidth(), draggedPane);
    select(ItemKind::Contacts);
    EXPECT_EQ(list().column(2)->width(), companyWidth);
    EXPECT_EQ(list().sortColumn(), 4);
    EXPECT_EQ(list().sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(list().column(4)->sortIndicator(), Qt::DescendingOrder);
    select(ItemKind::CallHistory);
    EXPECT_EQ(list().column(2)->width(), 150) << "a category the user left alone keeps the layout's";
}

TEST_F(DemoItemLists, AttachmentListsShowTheConversationAndDateOfTheirMessageAndSortByThem)
{
    struct Case
    {
        ItemKind kind;
        const std::vector<AttachmentOwner>* owners;
        const char* ownedFile;
        const char* conversation;
    };
    // Two attachments with a message and conversation per list. The first demo field is the file
    // name in column 1 and the second the conversation it must show.
    const Case cases[] = {
        {ItemKind::MessagesAttachments, &results().messageAttachmentOwners, "beach.GIF", "chloe@example.fr"},
        {ItemKind::MessagesAttachments, &results().messageAttachmentOwners, "Audio Message.CAF",
         "Saturday hike"},
        {ItemKind::WhatsAppAttachments, &results().whatsAppAttachmentOwners, "31c7e2a0.JPG", "Ben Carter"},
        {ItemKind::WhatsAppAttachments, &results().whatsAppAttachmentOwners, "8d04b6f1.OPUS", "Ben Carter"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(itemKindName(each.kind)) + " " + each.ownedFile);
        select(each.kind);
        EXPECT_EQ(list().column(3)->text(), QStringLiteral("Date"));
        EXPECT_EQ(list().column(4)->text(), QStringLiteral("Conversation"));
        EXPECT_TRUE(list().column(3)->isVisible() && list().column(4)->isVisible());
        int owned = 0;
        int unowned = 0;
        for (int row = 0; row < list().rowCount(); ++row) {
            // The row's tag indexes the owner vector of the list being checked.
            const AttachmentOwner& owner = each.owners->at(list().row(row).tag);
            EXPECT_EQ(cellText(list().row(row), 3).toStdString(), owner.dateText);
            EXPECT_EQ(cellText(list().row(row), 4).toStdString(), owner.conversation);
            (owner.dateText.empty() ? unowned : owned) += 1;
            if (cellText(list().row(row), 1) == QString::fromUtf8(each.ownedFile)) {
                EXPECT_EQ(cellText(list().row(row), 4), QString::fromUtf8(each.conversation));
                // 19 characters is the length of a full date and time such as "2024-02-24
                // 20:09:00".
                EXPECT_EQ(cellText(list().row(row), 3).size(), 19) << "the message's date";
            }
        }
        EXPECT_GT(owned, 0);
        EXPECT_GT(unowned, 0) << "files no message names keep the columns empty";

        // By moment, the files of no message after the others; by conversation as text.
        const auto column = [this](int row, int index) { return cellText(list().row(row), index); };
        // Sort state is kept per category across select(). Each case therefore ends on column 1,
        // so this loop's first click on column 3 starts ascending.
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            clickTitle(3);
            ASSERT_EQ(list().sortColumn(), 3);
            ASSERT_EQ(list().sortOrder(), order);
            for (int row = 1; row < list().rowCount(); ++row) {
                const QString before = column(row - 1, 3);
                const QString after = column(row, 3);
                if (!before.isEmpty() && !after.isEmpty()) {
                    EXPECT_TRUE(order == Qt::AscendingOrder ? before <= after : after <= before)
                        << before.toStdString() << " " << after.toStdString();
                } else if (order == Qt::AscendingOrder) {
                    EXPECT_TRUE(after.isEmpty()) << "a dated file after one without a date";
                }
            }
        }
        clickTitle(4);
        ASSERT_EQ(list().sortColumn(), 4);
        for (int row = 1; row < list().rowCount(); ++row) {
            // The conversation column sorts as text, ignoring case.
            EXPECT_LE(column(row - 1, 4).compare(column(row, 4), Qt::CaseInsensitive), 0);
        }
        clickTitle(4); // back to no sort for the next case's clicks
        clickTitle(1);
    }
}

// The demo's clip lost its message, but its attachment row still says when the phone stored it.
TEST_F(DemoItemLists, AMessagesAttachmentWhoseMessageIsGoneShowsItsOwnDate)
{
    // The demo's clip.MOV must be among the rows, or found stays false and the test fails.
    select(ItemKind::MessagesAttachments);
    bool found = false;
    for (int row = 0; row < list().rowCount(); ++row) {
        if (cellText(list().row(row), 1) == QStringLiteral("clip.MOV")) {
            found = true;
            // The clip still shows a full 19-character date, but its conversation cell is empty.
            EXPECT_EQ(cellText(list().row(row), 3).size(), 19) << cellText(list().row(row), 3).toStdString();
            EXPECT_EQ(cellText(list().row(row), 4), QString()) << "no conversation shows it";
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(DemoItemLists, AColumnTheKeptLayoutHadHiddenTakesItsOwnWidth)
{
    // As the attachment lists were kept before they had their Date and Conversation columns.
    window.reset();
    // The file gives the attachment list a user width of 260 for column 1 and 0 for the other
    // five.
    fixtures::writeFile(program / ListLayoutFile::fileName,
                        "[Messages Attachments]\nWidths=260,0,0,0,0,0\nSortColumn=1\nSortOrder=Up\n");
    showNewWindow();
    select(ItemKind::MessagesAttachments);
    // Columns with 0 in the file take the layout's own widths: 80 for the size, at least 130 for
    // the date, and some width for the conversation.
    EXPECT_EQ(list().column(1)->width(), 260) << "the user's width stands";
    EXPECT_EQ(list().column(2)->width(), 80);
    EXPECT_GE(list().column(3)->width(), 130);
    EXPECT_GT(list().column(4)->width(), 0);
}

TEST_F(DemoItemLists, ADamagedLayoutFileGivesTheLayoutsDefaults)
{
    // The window is closed before the damaged file is written, so the new window reads it as
    // written.
    window.reset();
    // The file holds a width too large for an int, a negative pane width, a second Contacts
    // section and stray bytes. The s suffix makes the literal a std::string, so the NUL and the
    // bytes after it are written too.
    fixtures::writeFile(program / ListLayoutFile::fileName,
                        "[Contacts]\nWidths=100,99999999999,100,100,0,0\nSortColumn=4\nSortOrder=Up\n"
                        "[Preview]\nWidth=-40\n[Contacts]\n\0\xFF\xFE garbage"s);
    showNewWindow();
    // The pane falls back to 240, and the contacts list has none of the file's sort.
    EXPECT_EQ(paneWidth(), 240);
    select(ItemKind::Contacts);
    EXPECT_EQ(list().column(2)->width(), 100);
    EXPECT_EQ(list().sortColumn(), -1);
}

} // namespace
} // namespace lumidex::app
