// Setters called from a worker thread queue their change to the GUI thread: nothing changes
// until the GUI thread runs, the last value wins, and no data race happens (this suite is also
// run under ThreadSanitizer with `make test TSAN=1`).
#include "QtTestEnvironment.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ProgressUI.h"
#include "toolkit/TreeUI.h"

#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumidex::toolkit {
namespace {

using testing::runPendingEvents;
using testing::showWindow;

TEST(WorkerSetters, QueueTheirChangesToTheGuiThread)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    Control* label = window->findControl(QStringLiteral("LblPlain"));
    auto* progress = window->find<ProgressUI>(QStringLiteral("Progress"));
    auto* option = window->find<OptionUI>(QStringLiteral("ChkSwitch"));
    auto* list = window->find<ListUI>(QStringLiteral("DataList"));
    Control* page = window->findControl(QStringLiteral("LblInner"));
    auto* tree = window->find<TreeUI>(QStringLiteral("NodeTree"));
    TreeNode* node = tree->addNode(nullptr, QStringLiteral("Camera Roll (0)"));
    ASSERT_TRUE(label && progress && option && list && page);

    std::thread worker([&] {
        for (int percent = 0; percent <= 99; ++percent) {
            progress->setValue(percent);
            label->setText(QStringLiteral("%1%").arg(percent));
        }
        label->setTextColor(QColor(0xF3, 0x73, 0x02));
        label->setBkColor(QColor(0xEE, 0xEE, 0xEE));
        label->setTag(42);
        page->setVisible(false);
        page->setEnabled(false);
        option->setSelected(true);
        ListRow row;
        row.cells = {ListCell {}, ListCell {QStringLiteral("Success"), CellStyle::Centre, {}}};
        list->addRow(row);
        list->insertRow(0, row);
        list->setRowCheck(1, CheckState::Checked);
        list->setRowTag(1, 7);
        tree->setNodeText(node, QStringLiteral("Camera Roll (37)"));
        tree->setNodeCheck(node, CheckState::Partial);
    });
    worker.join();

    // Nothing has changed before the GUI thread ran its queue.
    EXPECT_EQ(progress->value(), 40);
    EXPECT_EQ(list->rowCount(), 0);

    runPendingEvents();
    EXPECT_EQ(progress->value(), 99);
    EXPECT_EQ(label->text(), QStringLiteral("99%"));
    EXPECT_EQ(label->textColor(), QColor(0xF3, 0x73, 0x02));
    EXPECT_EQ(label->bkColor(), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(label->tag(), 42u);
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(page->isEnabled());
    EXPECT_TRUE(option->isSelected());
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->row(1).check, CheckState::Checked);
    EXPECT_EQ(list->row(1).tag, 7u);
    EXPECT_EQ(node->text, QStringLiteral("Camera Roll (37)"));
    EXPECT_EQ(node->check, CheckState::Partial);
}

TEST(WorkerSetters, RunAlongsideTheGuiThreadPaintingAndReading)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    auto* progress = window->find<ProgressUI>(QStringLiteral("Progress"));
    Control* label = window->findControl(QStringLiteral("LblPlain"));
    auto* list = window->find<ListUI>(QStringLiteral("DataList"));
    std::atomic<bool> done = false;
    std::thread worker([&] {
        for (int round = 0; round < 300; ++round) {
            progress->setValue(round % 100);
            label->setText(QString::number(round));
            ListRow row;
            row.cells = {ListCell {}, ListCell {QString::number(round), CellStyle::Left, {}}};
            list->addRow(row);
        }
        done = true;
    });
    while (!done) {
        runPendingEvents();
        window->grab(); // paints every control with the values it has now
        QTest::qWait(1);
    }
    worker.join();
    runPendingEvents();
    EXPECT_EQ(label->text(), QStringLiteral("299"));
    EXPECT_EQ(list->rowCount(), 300);
    EXPECT_EQ(list->row(299).cells[1].text, QStringLiteral("299"));
}

TEST(WorkerSetters, AreDroppedWhenTheWindowIsGoneBeforeTheyRun)
{
    auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    Control* label = window->findControl(QStringLiteral("LblPlain"));
    std::thread worker([label] { label->setText(QStringLiteral("late")); });
    worker.join();
    window.reset();
    runPendingEvents();
    SUCCEED();
}

} // namespace
} // namespace lumidex::toolkit
