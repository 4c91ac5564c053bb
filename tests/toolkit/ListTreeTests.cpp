// Lists (rows of their own height, hidden rows, tags, check boxes, template rows) and trees
// (tri-state boxes, selection), driven the way a user drives them.
#include "QtTestEnvironment.h"
#include "toolkit/ListHeaderUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/TreeUI.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace lumidex::toolkit {
namespace {

using testing::runPendingEvents;

// Records every notification the window receives, in order, so tests can compare event types and
// parameters.
class Recorder : public WindowImplBase
{
public:
    std::vector<Notification> seen;

protected:
    void notify(const Notification& notification) override { seen.push_back(notification); }
};

// Each test gets a window with five rows; column 0 has an empty cell for the check box, row 2 is
// 50 pixels high, the others use height 0 (the 30-pixel default), and tags run from 100 to 104.
struct ListFixture : ::testing::Test
{
    void SetUp() override
    {
        window = std::make_unique<Recorder>();
        window->create(QStringLiteral("xml/TestWindow.xml"), QSize(900, 700));
        window->show();
        runPendingEvents();
        list = window->find<ListUI>(QStringLiteral("DataList"));
        ASSERT_NE(list, nullptr);
        for (int index = 0; index < 5; ++index) {
            ListRow row;
            row.cells = {ListCell {}, ListCell {QStringLiteral("file %1").arg(index), CellStyle::Left, {}},
                         ListCell {QStringLiteral("%1 KB").arg(index), CellStyle::Centre, {}}};
            row.height = index == 2 ? 50 : 0;
            row.tag = 100 + index;
            list->addRow(row);
        }
        // Notifications raised while the window was built and the rows added are dropped, so each
        // test sees only its own.
        window->seen.clear();
    }

    // Row rectangles are in the coordinates of the scroll area's viewport, so clicks and grabs go
    // to this widget.
    QWidget* body() const { return list->findChild<QAbstractScrollArea*>()->viewport(); }

    std::unique_ptr<Recorder> window;
    ListUI* list = nullptr;
};

TEST_F(ListFixture, RowsHaveTheirOwnHeightAndHiddenRowsNone)
{
    EXPECT_EQ(list->rowRect(0), QRect(0, 0, body()->width(), 30));
    EXPECT_EQ(list->rowRect(2).height(), 50);
    // Rows 0 and 1 take 30 pixels each and row 2 takes 50, so row 3 starts at 30 + 30 + 50 = 110.
    EXPECT_EQ(list->rowRect(3).top(), 110);
    list->setRowHidden(1, true);
    EXPECT_EQ(list->rowRect(1).height(), 0);
    // Once row 1 is hidden it takes no height, so row 3 starts at 30 + 50 = 80.
    EXPECT_EQ(list->rowRect(3).top(), 80);
    // y = 35 fell in row 1 before; with row 1 hidden, row 2 covers y 30 to 80.
    EXPECT_EQ(list->rowAt(QPoint(50, 35)), 2); // the hidden row is never hit
    // A point below the last row hits no row and gives -1.
    EXPECT_EQ(list->rowAt(QPoint(50, 10000)), -1);
    EXPECT_EQ(list->row(4).tag, 104u);
}

TEST_F(ListFixture, CellTextsShowBracesAsTheyStand)
{
    // A name from a backup that happens to look like markup is not coloured.
    ListRow row;
    row.cells = {ListCell {}, ListCell {QStringLiteral("{c #FF0000}Red Robin{/c}"), CellStyle::Left, {}},
                 ListCell {QStringLiteral("{u}1 KB{/u}"), CellStyle::Centre, {}}};
    list->insertRow(0, row);
    runPendingEvents();
    // Only the inserted row is grabbed, so red anywhere in it would mean its braces were read as a
    // colour tag.
    const QImage picture = body()->grab(list->rowRect(0)).toImage();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            red += colour.red() > 180 && colour.green() < 90 && colour.blue() < 90 ? 1 : 0;
        }
    }
    EXPECT_EQ(red, 0);
}

TEST_F(ListFixture, ClicksSelectRowsAndTickTheirBoxes)
{
    // A click on a row's body selects it and reports itemselect then itemclick; a click on a check
    // box reports only list_check_click, and a double click adds list_item_dbclick.
    QTest::mouseClick(body(), Qt::LeftButton, {}, list->rowRect(3).center());
    QTest::mouseClick(body(), Qt::LeftButton, {}, list->checkBoxRect(1).center());
    QTest::mouseClick(body(), Qt::LeftButton, {}, list->rowRect(4).center());
    QTest::mouseDClick(body(), Qt::LeftButton, {}, list->rowRect(4).center());
    std::vector<std::pair<QString, qint64>> events;
    for (const Notification& seen : window->seen) {
        events.emplace_back(seen.type, seen.wParam);
        EXPECT_EQ(seen.controlName, QStringLiteral("DataList"));
    }
    const std::vector<std::pair<QString, qint64>> expected = {
        {QStringLiteral("itemselect"), 3},       {QStringLiteral("itemclick"), 3},
        {QStringLiteral("list_check_click"), 1}, {QStringLiteral("itemselect"), 4},
        {QStringLiteral("itemclick"), 4},        {QStringLiteral("list_item_dbclick"), 4},
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(list->row(1).check, CheckState::Checked);
    EXPECT_EQ(list->selectedRow(), 4);
    // A partly ticked box becomes ticked when clicked.
    list->setRowCheck(2, CheckState::Partial);
    list->clickCheck(2);
    EXPECT_EQ(list->row(2).check, CheckState::Checked);
}

TEST_F(ListFixture, ColumnsFollowTheHeaderAndCanBeChangedAtRunTime)
{
    ListHeaderItemUI* size = list->column(2);
    ASSERT_NE(size, nullptr);
    size->setColumn(QStringLiteral("File Size"), 0, true);
    list->column(1)->setColumn(QStringLiteral("File Name"), 200, true);
    runPendingEvents();
    EXPECT_EQ(list->column(1)->text(), QStringLiteral("File Name"));
    EXPECT_EQ(list->column(1)->width(), 200);
    // Column 2 now starts after the 30-pixel check column plus the name column's new width of 200.
    EXPECT_EQ(size->x(), 30 + 200);
    // Hiding column 0 removes the check column, so checkColumn gives -1 and no row has a check box
    // rectangle.
    list->column(0)->setColumn(QString(), 30, false);
    EXPECT_EQ(list->checkColumn(), -1);
    EXPECT_TRUE(list->checkBoxRect(0).isNull());
}

TEST_F(ListFixture, RemovingAllRowsClearsSelectionAndIgnoresStaleIndexes)
{
    list->selectRow(2);
    list->removeAll();
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(list->selectedRow(), -1);
    // After the rows are cleared, these out-of-range indexes, including -1, are ignored and add no
    // rows.
    list->setRowCheck(3, CheckState::Checked);
    list->setCellText(9, 1, QStringLiteral("x"));
    list->setRowHidden(-1, true);
    EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(ListFixture, InsertingAtTheTopMovesTheSelectionWithItsRow)
{
    list->selectRow(1);
    ListRow failure;
    failure.cells = {ListCell {}, ListCell {QStringLiteral("broken.jpg"), CellStyle::Left, {}}};
    failure.textColor = QColor(0xFF, 0, 0);
    // Inserting above the selected row shifts the selection from 1 to 2, so it stays on the same
    // row.
    list->insertRow(0, failure);
    EXPECT_EQ(list->selectedRow(), 2);
    EXPECT_EQ(list->row(0).cells[1].text, QStringLiteral("broken.jpg"));
    // An index past the end appends the row: 5 rows + 1 + 1 gives 7.
    list->insertRow(99, failure); // past the end: appended
    EXPECT_EQ(list->rowCount(), 7);
}

TEST_F(ListFixture, TemplateRowsAreBuiltFromTheSkinAndFilledByName)
{
    list->removeAll();
    // The template path uses a backslash; the row's height, 60, comes from the template's layout.
    Control* row = list->addTemplateRow(QStringLiteral("xml\\TestRow.xml"));
    ASSERT_NE(row, nullptr);
    Control* bubble = row->findControl(QStringLiteral("LblBubble"));
    ASSERT_NE(bubble, nullptr);
    bubble->setText(QStringLiteral("Hello there"));
    EXPECT_EQ(list->row(0).height, 60);
    EXPECT_TRUE(row->widget().isVisible());
    EXPECT_EQ(row->widget().geometry().height(), 60);
    // The row template's controls do not shadow the window's.
    EXPECT_EQ(window->findControl(QStringLiteral("closebtn"))->className(), QStringLiteral("Button"));
    list->removeAll();
    runPendingEvents();
    EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(ListFixture, ArrowKeysMoveTheSelectionOverHiddenRows)
{
    list->setRowHidden(2, true);
    list->selectRow(1);
    window->seen.clear();
    // Keys go to the scroll area, the viewport's parent; Down from row 1 passes over hidden row 2
    // to row 3.
    QTest::keyClick(body()->parentWidget(), Qt::Key_Down);
    EXPECT_EQ(list->selectedRow(), 3);
    QTest::keyClick(body()->parentWidget(), Qt::Key_Up);
    EXPECT_EQ(list->selectedRow(), 1);
}

TEST_F(ListFixture, KeysMoveAVisibleSelectionThatEnterAnnouncesAndSpaceTicks)
{
    list->removeAll();
    for (int index = 0; index < 100; ++index) {
        ListRow row;
        row.cells = {ListCell {}, ListCell {QStringLiteral("row %1").arg(index), CellStyle::Left, {}}};
        row.hidden = index == 98;
        list->addRow(row);
    }
    QWidget* keys = body()->parentWidget();
    // The rows are 30 pixels high, so a page is the number of whole rows that fit in the viewport.
    const int page = body()->height() / 30;
    ASSERT_GT(page, 2);
    ASSERT_LT(page, 90) << "the list must be longer than a page";
    list->selectRow(0);
    window->seen.clear();
    struct Step
    {
        Qt::Key key;
        int selected;
    };
    // Going from 0, Down reaches 1, each PageDown adds a page, End reaches 99, Up from 99 passes
    // over hidden 98 to 97, Home reaches 0, Up at 0 stays there, and PageDown at the last row
    // stays there.
    const Step steps[] = {
        {Qt::Key_Down, 1},
        {Qt::Key_PageDown, 1 + page},
        {Qt::Key_PageDown, 1 + 2 * page},
        {Qt::Key_End, 99},
        {Qt::Key_Up, 97}, // over the hidden row
        {Qt::Key_PageUp, 97 - page},
        {Qt::Key_Home, 0},
        {Qt::Key_Up, 0},
        {Qt::Key_End, 99},
        {Qt::Key_PageDown, 99},
    };
    for (const Step& step : steps) {
        QTest::keyClick(keys, step.key);
        EXPECT_EQ(list->selectedRow(), step.selected) << step.key;
        // After every step, the selected row must lie wholly inside the viewport, so the list
        // scrolls to it.
        const QRect shown = list->rowRect(step.selected);
        EXPECT_GE(shown.top(), 0) << step.key << ": the selected row stays in view";
        EXPECT_LE(shown.bottom(), body()->height()) << step.key;
    }
    EXPECT_TRUE(window->seen.empty()) << "moving by keys previews nothing";

    // Space ticks the selected row and reports list_check_click; Return then reports itemselect
    // and itemclick for that row.
    QTest::keyClick(keys, Qt::Key_Space);
    EXPECT_EQ(list->row(99).check, CheckState::Checked);
    QTest::keyClick(keys, Qt::Key_Return);
    std::vector<std::pair<QString, qint64>> events;
    for (const Notification& seen : window->seen) {
        events.emplace_back(seen.type, seen.wParam);
    }
    const std::vector<std::pair<QString, qint64>> expected = {{QStringLiteral("list_check_click"), 99},
                                                              {QStringLiteral("itemselect"), 99},
                                                              {QStringLiteral("itemclick"), 99}};
    EXPECT_EQ(events, expected);

    // A click on a row the keys moved to announces it, as on any other row.
    QTest::keyClick(keys, Qt::Key_Up);
    window->seen.clear();
    QTest::mouseClick(body(), Qt::LeftButton, {}, list->rowRect(97).center());
    ASSERT_FALSE(window->seen.empty());
    EXPECT_EQ(window->seen.front().type, QStringLiteral("itemselect"));
    EXPECT_EQ(window->seen.front().wParam, 97);
}

TEST_F(ListFixture, ACutCellKeepsItsBeginningEndsInAnEllipsisAndShowsItsWholeTextAsTooltip)
{
    const QString longText = QStringLiteral("Annabelle Fitzgerald-Worthington <annabelle@example.com>");
    // The same cut and tooltip rules must hold for all three cell styles.
    for (const CellStyle style : {CellStyle::Left, CellStyle::Plain, CellStyle::Centre}) {
        list->removeAll();
        ListRow row;
        row.cells = {ListCell {}, ListCell {longText, style, {}},
                     ListCell {QStringLiteral("short"), style, {}}};
        list->addRow(row);
        runPendingEvents();
        const QString shown = list->shownCellText(0, 1);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Anna"))) << shown.toStdString();
        // U+2026 is the single-character ellipsis that ends a cut text.
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_LT(shown.size(), longText.size());
        EXPECT_EQ(list->shownCellText(0, 2), QStringLiteral("short"));

        const QRect rowRect = list->rowRect(0);
        // Points 20 pixels into columns 1 and 2 on the row's middle line ask for the tooltip of
        // the cut cell and of the whole cell.
        const QPoint overCut(list->column(1)->x() + 20, rowRect.center().y());
        const QPoint overWhole(list->column(2)->x() + 20, rowRect.center().y());
        EXPECT_EQ(list->cellToolTip(overCut), longText);
        EXPECT_EQ(list->cellToolTip(overWhole), QString()) << "a cell shown whole needs no tooltip";
    }
    // The cut text is what is drawn: ink runs across most of the centred cell, not one "…".
    const QImage picture = body()->grab(list->rowRect(0)).toImage();
    const int left = list->column(1)->x();
    const int width = list->column(1)->width();
    int inked = 0;
    for (int x = left; x < left + width; ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (picture.pixelColor(x, y).lightness() < 160) {
                ++inked;
                break;
            }
        }
    }
    // More than a third of the column's width must be inked, which a lone ellipsis could not do.
    EXPECT_GT(inked, width / 3);
}

TEST_F(ListFixture, AClickOnATitleSortsByValueOrTextAndAgainReverses)
{
    list->removeAll();
    list->setSortable(true);
    struct Entry
    {
        const char* name;
        const char* size;
        qint64 bytes;
    };
    // By text "1.00 MB" < "1023 Bytes" < "2.00 KB"; by value the other way round.
    const Entry entries[] = {{"b.jpg", "2.00 KB", 2048},
                             {"a.jpg", "1.00 MB", 1048576},
                             {"C.jpg", "1023 Bytes", 1023},
                             {"a.JPG", "2.00 KB", 2048}};
    for (std::size_t index = 0; index < std::size(entries); ++index) {
        ListRow row;
        row.cells = {ListCell {}, ListCell {QString::fromLatin1(entries[index].name), CellStyle::Left, {}},
                     ListCell {QString::fromLatin1(entries[index].size), CellStyle::Centre, {}}};
        // Column 2 sorts by the byte count given here, not by its text; a nullopt column sorts by
        // its text.
        row.sortValues = {std::nullopt, std::nullopt, entries[index].bytes};
        // Tags are the indexes in the order the rows were added, so tags() shows the order after
        // each sort.
        row.tag = index;
        row.check = index == 1 ? CheckState::Checked : CheckState::Unchecked;
        list->addRow(row);
    }
    list->selectRow(1);
    const auto tags = [this] {
        std::vector<quintptr> order;
        for (int index = 0; index < list->rowCount(); ++index) {
            order.push_back(list->row(index).tag);
        }
        return order;
    };
    // Clicking the middle of a column title sorts by that column, and clicking the same title
    // again reverses the order.
    const auto clickTitle = [this](int column) {
        QWidget* title = list->column(column);
        QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(title->width() / 2, title->height() / 2));
        runPendingEvents();
    };
    clickTitle(2);
    // By bytes: 1023 (tag 2), then 2048 twice (tags 0 and 3, kept in their order), then 1048576
    // (tag 1).
    EXPECT_EQ(tags(), (std::vector<quintptr> {2, 0, 3, 1})) << "by bytes; equal sizes keep their order";
    EXPECT_EQ(list->column(2)->sortIndicator(), Qt::AscendingOrder);
    clickTitle(2);
    // Descending reverses the sizes, but the two equal 2048 rows still keep their order, 0 before
    // 3.
    EXPECT_EQ(tags(), (std::vector<quintptr> {1, 0, 3, 2}));
    EXPECT_EQ(list->column(2)->sortIndicator(), Qt::DescendingOrder);
    clickTitle(1);
    // Ignoring case, the names sort a.jpg (1), a.JPG (3), b.jpg (0), C.jpg (2); the two "a" names
    // tie and keep the order they had, 1 before 3.
    EXPECT_EQ(tags(), (std::vector<quintptr> {1, 3, 0, 2})) << "names without regard to case, ties in order";
    // Sorting by another column clears the old column's indicator.
    EXPECT_FALSE(list->column(2)->sortIndicator().has_value());
    // The selection and the ticks stay with their rows.
    EXPECT_EQ(list->row(list->selectedRow()).tag, 1u);
    EXPECT_EQ(list->row(0).check, CheckState::Checked);

    // Filling the list anew shows the rows as given, unsorted.
    list->setRows({});
    EXPECT_EQ(list->sortColumn(), -1);
    EXPECT_FALSE(list->column(1)->sortIndicator().has_value());
    list->setSortable(false);
    clickTitle(1);
    EXPECT_EQ(list->sortColumn(), -1) << "a list that does not sort ignores title clicks";
}

TEST_F(ListFixture, DraggingADividerSetsAColumnsWidthAndAWideListScrollsSideways)
{
    list->setColumnsResizable(true);
    ListHeaderItemUI* name = list->column(1);
    // The press, move and release events are sent straight to the header item, with the button
    // held only on press and move, so a divider drag is simulated without a real pointer.
    const auto drag = [](QWidget* item, QPoint from, int by) {
        const auto send = [item](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, item->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(item, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(by, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(by, 0), Qt::NoButton);
        runPendingEvents();
    };
    // Grabbing 2 pixels inside the name column's right edge and dragging 60 to the right gives
    // 180, so it began at 120; the new width is stored in its hints too.
    drag(name, QPoint(name->width() - 2, 10), 60);
    EXPECT_EQ(name->width(), 180);
    EXPECT_EQ(name->hints().width, 180);
    EXPECT_EQ(list->column(2)->x(), list->column(1)->x() + 180) << "the next column follows";
    // The divider on an item's left edge is its neighbour's.
    drag(list->column(2), QPoint(1, 10), -100);
    EXPECT_EQ(name->width(), 80);
    drag(name, QPoint(name->width() - 2, 10), -500);
    // A drag far to the left stops at ListHeaderItemUI::narrowest.
    EXPECT_EQ(name->width(), ListHeaderItemUI::narrowest) << "never narrower than a few letters";
    EXPECT_FALSE(list->column(0)->sortIndicator().has_value());

    auto* scroller = list->findChild<QAbstractScrollArea*>();
    EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0) << "the columns fit";
    // Widening the name column by 2000 pixels makes the columns wider than the list, which creates
    // horizontal scrolling.
    drag(name, QPoint(name->width() - 2, 10), 2000);
    ASSERT_GT(scroller->horizontalScrollBar()->maximum(), 0) << "columns wider than the list";
    scroller->horizontalScrollBar()->setValue(100);
    runPendingEvents();
    // After scrolling 100 pixels, the columns keep their spacing, and the 30-pixel check column's
    // box moves off the left edge.
    EXPECT_EQ(list->column(2)->x(), list->column(1)->x() + name->width())
        << "the header scrolls with the rows";
    EXPECT_LT(list->checkBoxRect(0).right(), 0) << "the rows scroll with it";

    // A hidden column leaves nothing to scroll, wherever it stood.
    list->column(2)->setColumn(list->column(2)->text(), 0, false);
    name->setColumn(name->text(), 100, true);
    runPendingEvents();
    EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0);
}

// Each test gets a tree with one top "GroupNode" holding two "TypeNode" children; the first child
// has an icon taken from a rectangle of Controls.png.
struct TreeFixture : ::testing::Test
{
    void SetUp() override
    {
        window = std::make_unique<Recorder>();
        window->create(QStringLiteral("xml/TestWindow.xml"), QSize(900, 700));
        window->show();
        runPendingEvents();
        tree = window->find<CFileTreeUI>(QStringLiteral("NodeTree"));
        ASSERT_NE(tree, nullptr);
        group = tree->addNode(nullptr, QStringLiteral("Photos & Videos"), QStringLiteral("GroupNode"));
        camera = tree->addNode(group, QStringLiteral("Camera Roll (0)"), QStringLiteral("TypeNode"),
                               parseImageSpec(QStringLiteral("file='Controls.png' source='1,410,19,428'")));
        stream = tree->addNode(group, QStringLiteral("Photo Stream (0)"), QStringLiteral("TypeNode"));
        runPendingEvents();
        window->seen.clear();
    }

    std::unique_ptr<Recorder> window;
    CFileTreeUI* tree = nullptr;
    TreeNode* group = nullptr;
    TreeNode* camera = nullptr;
    TreeNode* stream = nullptr;
};

TEST_F(TreeFixture, StylesGiveTheNodesTheirLookAndBoxes)
{
    // Whether a node has a check box, and its height and font index, come from its style name: the
    // group style has no box and uses font 1, and the type style has a box and a height of 28.
    EXPECT_FALSE(group->hasCheckBox); // the style says no
    EXPECT_TRUE(camera->hasCheckBox);
    EXPECT_EQ(camera->height, 28);
    EXPECT_EQ(group->font, 1);
    EXPECT_EQ(tree->children(group).size(), 2u);
    EXPECT_EQ(tree->parentNode(stream), group);
    EXPECT_EQ(tree->topNodes().size(), 1u);
}

TEST_F(TreeFixture, ClicksSelectNodesAndFlipTheirBoxes)
{
    // A click on a node's row selects it and reports itemselect then itemclick; a click on another
    // node's check box reports only checkboxselectchanged, with the new state in wParam, and
    // leaves the selection where it was.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->nodeRect(stream).center());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->checkBoxRect(camera).center());
    ASSERT_EQ(window->seen.size(), 3u);
    EXPECT_EQ(window->seen[0].type, QStringLiteral("itemselect"));
    EXPECT_EQ(window->seen[0].item, stream);
    EXPECT_EQ(window->seen[1].type, QStringLiteral("itemclick"));
    EXPECT_EQ(window->seen[2].type, QStringLiteral("checkboxselectchanged"));
    EXPECT_EQ(window->seen[2].item, camera);
    EXPECT_EQ(window->seen[2].wParam, static_cast<qint64>(CheckState::Checked));
    EXPECT_EQ(tree->selectedNode(), stream);
    // A disabled node takes no clicks.
    tree->setNodeEnabled(stream, false);
    // A disabled node's check state stays Unchecked when it is clicked.
    tree->clickCheck(stream);
    EXPECT_EQ(stream->check, CheckState::Unchecked);
}

TEST_F(TreeFixture, AParentShowsWhetherAllSomeOrNoneOfItsChildrenAreTicked)
{
    // The parent's state is worked out from its two children: none ticked gives Unchecked, one
    // ticked gives Partial, and a Partial child also gives Partial.
    EXPECT_EQ(tree->stateFromChildren(group), CheckState::Unchecked);
    tree->setNodeCheck(camera, CheckState::Checked);
    EXPECT_EQ(tree->stateFromChildren(group), CheckState::Partial);
    tree->setNodeCheck(stream, CheckState::Partial);
    EXPECT_EQ(tree->stateFromChildren(group), CheckState::Partial);
    // setCheckWithChildren gives the state to every child, so both children ticked gives Checked.
    tree->setCheckWithChildren(group, CheckState::Checked);
    EXPECT_EQ(tree->stateFromChildren(group), CheckState::Checked);
    tree->setCheckWithChildren(group, CheckState::Unchecked);
    EXPECT_EQ(tree->stateFromChildren(group), CheckState::Unchecked);
}

TEST_F(TreeFixture, NodeTextsVisibilityAndSelectionChangeByCall)
{
    tree->setNodeText(camera, QStringLiteral("Camera Roll (37)"));
    EXPECT_EQ(camera->text, QStringLiteral("Camera Roll (37)"));
    tree->setNodeVisible(stream, false);
    // Hiding a node keeps its item and only clears its visible flag.
    EXPECT_TRUE(stream->item != nullptr);
    EXPECT_FALSE(stream->visible);
    tree->selectNode(camera);
    // Selecting the node that is already selected raises no notification, so only one is seen.
    tree->selectNode(camera); // no change, no second notification
    ASSERT_EQ(window->seen.size(), 1u);
    EXPECT_EQ(window->seen[0].item, camera);
    // Removing every node also clears the selection.
    tree->removeAllNodes();
    EXPECT_EQ(tree->selectedNode(), nullptr);
    EXPECT_TRUE(tree->topNodes().empty());
}

TEST_F(TreeFixture, ANameCutToKeepItsCountShowsWholeAsTooltipAndAWholeOneNone)
{
    // The long name ends in a count in brackets, and cutting the name must keep that count.
    const QString longName = QStringLiteral("Nachrichtenanh\u00e4nge mit einem sehr langen Namen (12345)");
    tree->setNodeText(stream, longName);
    tree->setNodeText(camera, QStringLiteral("Fotos (3)"));
    runPendingEvents();
    const QRect cutRow = tree->nodeRect(stream);
    const QRect wholeRow = tree->nodeRect(camera);
    ASSERT_TRUE(cutRow.isValid());
    // A point 20 pixels left of the row's right end falls on the name; only the cut name has a
    // tooltip.
    EXPECT_EQ(tree->nodeToolTip(QPoint(cutRow.right() - 20, cutRow.center().y())), longName);
    EXPECT_EQ(tree->nodeToolTip(QPoint(wholeRow.right() - 20, wholeRow.center().y())), QString());
    // A point near the bottom of the viewport, below the three rows, hits no node and gives no
    // tooltip.
    EXPECT_EQ(tree->nodeToolTip(QPoint(5, tree->viewport()->height() - 2)), QString()) << "below the rows";

    // The viewport answers the tooltip event with that text.
    const QPoint overCut(cutRow.right() - 20, cutRow.center().y());
    // A real ToolTip help event sent to the viewport must show the same full name as nodeToolTip
    // gives.
    QHelpEvent help(QEvent::ToolTip, overCut, tree->viewport()->mapToGlobal(overCut));
    QApplication::sendEvent(tree->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), longName);
    QToolTip::hideText();
}

} // namespace
} // namespace lumidex::toolkit
