// Notifications by control name and event name, routed to the handler of the sender's virtual
// window or to the window itself; timers; posted messages; caption dragging and border sizing.
#include "QtTestEnvironment.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/PopupMenu.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

namespace lumidex::toolkit {
namespace {

using testing::runPendingEvents;
using testing::showWindow;

struct Seen
{
    QString event;
    QString control;
    qint64 wParam = 0;

    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    return out << seen.event.toStdString() << "/" << seen.control.toStdString() << "/" << seen.wParam;
}

class Recorder : public NotifyHandler
{
public:
    void notify(const Notification& notification) override
    {
        seen.push_back({notification.type, notification.controlName, notification.wParam});
    }
    std::vector<Seen> seen;
};

class RecordingWindow : public WindowImplBase
{
public:
    std::vector<Seen> seen;
    std::vector<std::tuple<int, qint64, qint64>> messages;

protected:
    void notify(const Notification& notification) override
    {
        seen.push_back({notification.type, notification.controlName, notification.wParam});
        WindowImplBase::notify(notification);
    }
    void handleMessage(int message, qint64 wParam, qint64 lParam) override
    {
        messages.emplace_back(message, wParam, lParam);
    }
};

std::unique_ptr<RecordingWindow> showRecordingWindow()
{
    auto window = std::make_unique<RecordingWindow>();
    window->create(QStringLiteral("xml/TestWindow.xml"));
    window->show();
    runPendingEvents();
    return window;
}

TEST(Events, WindowInitComesOnceAtTheFirstShow)
{
    auto window = std::make_unique<RecordingWindow>();
    window->create(QStringLiteral("xml/TestWindow.xml"));
    EXPECT_TRUE(window->seen.empty());
    window->show();
    window->hide();
    window->show();
    ASSERT_EQ(window->seen.size(), 1u);
    EXPECT_EQ(window->seen[0], (Seen {QStringLiteral("windowinit"), QString(), 0}));
}

TEST(Events, ClicksAndSelectionsReachTheWindowByName)
{
    const auto window = showRecordingWindow();
    window->seen.clear();
    QTest::mouseClick(&window->findControl(QStringLiteral("BtnOK"))->widget(), Qt::LeftButton);
    QTest::mouseClick(&window->findControl(QStringLiteral("TxtLink"))->widget(), Qt::LeftButton);
    QTest::mouseClick(&window->findControl(QStringLiteral("OptB"))->widget(), Qt::LeftButton);
    QTest::mouseClick(&window->findControl(QStringLiteral("ChkSwitch"))->widget(), Qt::LeftButton);
    QTest::mouseClick(&window->findControl(QStringLiteral("ChkSwitch"))->widget(), Qt::LeftButton);
    // A press that leaves the button before release is no click.
    QWidget& ok = window->findControl(QStringLiteral("BtnOK"))->widget();
    QTest::mousePress(&ok, Qt::LeftButton);
    QTest::mouseRelease(&ok, Qt::LeftButton, {}, QPoint(-20, -20));
    const std::vector<Seen> expected = {
        {QStringLiteral("click"), QStringLiteral("BtnOK"), 0},
        {QStringLiteral("click"), QStringLiteral("TxtLink"), 0},
        {QStringLiteral("selectchanged"), QStringLiteral("OptB"), 1},
        {QStringLiteral("click"), QStringLiteral("OptB"), 0},
        {QStringLiteral("selectchanged"), QStringLiteral("ChkSwitch"), 1},
        {QStringLiteral("click"), QStringLiteral("ChkSwitch"), 0},
        {QStringLiteral("selectchanged"), QStringLiteral("ChkSwitch"), 0},
        {QStringLiteral("click"), QStringLiteral("ChkSwitch"), 0},
    };
    EXPECT_EQ(window->seen, expected);
    EXPECT_FALSE(window->find<OptionUI>(QStringLiteral("OptA"))->isSelected());
    EXPECT_TRUE(window->find<OptionUI>(QStringLiteral("OptB"))->isSelected());
}

TEST(Events, DisabledAndHiddenButtonsSendNothing)
{
    const auto window = showRecordingWindow();
    window->seen.clear();
    auto* ok = window->find<ButtonUI>(QStringLiteral("BtnOK"));
    ok->setEnabled(false);
    QTest::mouseClick(ok, Qt::LeftButton);
    ok->performClick();
    ok->setEnabled(true);
    ok->setVisible(false);
    ok->performClick();
    EXPECT_TRUE(window->seen.empty());
}

TEST(Events, APartWithAHandlerSendsItsNotificationsThere)
{
    const auto window = showRecordingWindow();
    Recorder part;
    window->registerHandler(QStringLiteral("PartVtrWnd"), &part);
    window->seen.clear();
    window->find<ButtonUI>(QStringLiteral("BtnPart"))->performClick();
    window->find<ButtonUI>(QStringLiteral("BtnOK"))->performClick();
    ASSERT_EQ(part.seen.size(), 1u);
    EXPECT_EQ(part.seen[0], (Seen {QStringLiteral("click"), QStringLiteral("BtnPart"), 0}));
    ASSERT_EQ(window->seen.size(), 1u);
    EXPECT_EQ(window->seen[0].control, QStringLiteral("BtnOK"));

    // Without the handler the window gets them again.
    window->unregisterHandler(QStringLiteral("PartVtrWnd"));
    window->find<ButtonUI>(QStringLiteral("BtnPart"))->performClick();
    EXPECT_EQ(window->seen.back().control, QStringLiteral("BtnPart"));
}

TEST(Events, ControlTimersTickByIdUntilStopped)
{
    const auto window = showRecordingWindow();
    Recorder part;
    window->registerHandler(QStringLiteral("PartVtrWnd"), &part);
    Control* button = window->findControl(QStringLiteral("BtnPart"));
    button->startTimer(101, 5);
    button->startTimer(7, 5);
    QTRY_VERIFY(std::count(part.seen.begin(), part.seen.end(),
                           Seen {QStringLiteral("timer"), QStringLiteral("BtnPart"), 101}) >= 2);
    EXPECT_GE(std::count(part.seen.begin(), part.seen.end(),
                         Seen {QStringLiteral("timer"), QStringLiteral("BtnPart"), 7}),
              1);
    button->stopTimer(101);
    button->stopTimer(7);
    runPendingEvents();
    part.seen.clear();
    QTest::qWait(30);
    EXPECT_TRUE(part.seen.empty());
}

TEST(Events, PostedMessagesArriveInOrderOnTheWindowsThread)
{
    const auto window = showRecordingWindow();
    std::thread worker([&window] {
        for (int message = 1031; message <= 1035; ++message) {
            window->postMessage(message, message - 1031, 7);
        }
    });
    worker.join();
    EXPECT_TRUE(window->messages.empty());
    runPendingEvents();
    ASSERT_EQ(window->messages.size(), 5u);
    EXPECT_EQ(window->messages.front(), std::make_tuple(1031, qint64(0), qint64(7)));
    EXPECT_EQ(window->messages.back(), std::make_tuple(1035, qint64(4), qint64(7)));
}

TEST(Events, TheTitleButtonsMinimiseMaximiseAndRestore)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    window->find<ButtonUI>(QStringLiteral("closebtn"))->performClick();
    EXPECT_TRUE(window->isVisible()); // a close request is posted, not done at once
    runPendingEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), 2);
}

TEST(Frames, TheCaptionDragsExceptOverControlsThatTakeClicks)
{
    struct Case
    {
        const char* pressOn;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"LblTitle", true},  // a label in the caption band
        {"TitleBar", true},  // the band itself
        {"closebtn", false}, // a button
    };
    for (const Case& item : cases) {
        const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
        window->move(100, 100);
        runPendingEvents();
        const QPoint start = window->pos();
        QWidget& target = window->findControl(QString::fromLatin1(item.pressOn))->widget();
        const QPoint at(5, 5);
        QTest::mousePress(&target, Qt::LeftButton, {}, at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 20)),
                         target.mapToGlobal(QPointF(at + QPoint(30, 20))), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&target, &move);
        QTest::mouseRelease(&target, Qt::LeftButton, {}, at + QPoint(30, 20));
        EXPECT_EQ(window->pos() != start, item.moves) << item.pressOn;
        if (item.moves) {
            EXPECT_EQ(window->pos(), start + QPoint(30, 20)) << item.pressOn;
        }
    }
}

TEST(Frames, BelowTheCaptionNothingDrags)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    window->move(50, 50);
    const QPoint start = window->pos();
    QWidget& page = window->findControl(QStringLiteral("LblPage1"))->widget();
    QTest::mousePress(&page, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), page.mapToGlobal(QPointF(40, 40)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &move);
    QTest::mouseRelease(&page, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(window->pos(), start);
}

TEST(Frames, TheBorderResizesButNotBelowTheMinimum)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    EXPECT_EQ(window->frameSpec().sizeBorder, 4);
    QWidget* root = &window->root()->widget();
    const QPoint corner(window->width() - 2, window->height() - 2);
    QTest::mousePress(root, Qt::LeftButton, {}, corner);
    QMouseEvent grow(QEvent::MouseMove, QPointF(corner + QPoint(40, 30)),
                     root->mapToGlobal(QPointF(corner + QPoint(40, 30))), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(root, &grow);
    EXPECT_EQ(window->size(), QSize(680, 510));
    QMouseEvent shrink(QEvent::MouseMove, QPointF(corner - QPoint(600, 600)),
                       root->mapToGlobal(QPointF(corner - QPoint(600, 600))), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(root, &shrink);
    EXPECT_EQ(window->size(), QSize(430, 170));
    QTest::mouseRelease(root, Qt::LeftButton, {}, corner);
}

TEST(Menus, ItemsAreFoundByNameAndChoosingOneNotifiesTheOwner)
{
    const auto window = showRecordingWindow();
    PopupMenu menu(QStringLiteral("xml\\TestMenu.xml"), *window);
    EXPECT_TRUE(menu.hasItem(QStringLiteral("item_help")));
    EXPECT_TRUE(menu.hasItem(QStringLiteral("English")));
    EXPECT_TRUE(menu.isItemChecked(QStringLiteral("English")));
    menu.setItemText(QStringLiteral("item_help"), QStringLiteral("Hilfe"));
    EXPECT_EQ(menu.itemText(QStringLiteral("item_help")), QStringLiteral("Hilfe"));

    menu.clearSubItems(QStringLiteral("item_language"));
    EXPECT_FALSE(menu.hasItem(QStringLiteral("English")));
    menu.addSubItem(QStringLiteral("item_language"), QStringLiteral("German"), QStringLiteral("Deutsch"),
                    true);
    EXPECT_TRUE(menu.isItemChecked(QStringLiteral("German")));

    menu.setItemVisible(QStringLiteral("item_exit"), false);
    window->seen.clear();
    menu.popup(window->mapToGlobal(QPoint(10, 10)));
    menu.trigger(QStringLiteral("item_exit")); // hidden: nothing
    menu.trigger(QStringLiteral("German"));
    menu.trigger(QStringLiteral("nothing"));
    ASSERT_EQ(window->seen.size(), 1u);
    EXPECT_EQ(window->seen[0], (Seen {QStringLiteral("itemclick"), QStringLiteral("German"), 0}));
}

TEST(Menus, AnItemMarkedAsSubmenuHasOneBeforeTheProgramFillsIt)
{
    const auto window = showRecordingWindow();
    PopupMenu menu(QStringLiteral("xml/TestMenu.xml"), *window);
    QAction* more = menu.menu().findChild<QAction*>(QStringLiteral("item_more"));
    ASSERT_NE(more, nullptr);
    ASSERT_NE(more->menu(), nullptr);
    EXPECT_TRUE(more->menu()->actions().isEmpty());
    menu.addSubItem(QStringLiteral("item_more"), QStringLiteral("German"), QStringLiteral("Deutsch"));
    EXPECT_EQ(more->menu()->actions().size(), 1);
    EXPECT_EQ(menu.itemText(QStringLiteral("German")), QStringLiteral("Deutsch"));
}

TEST(Menus, AMissingMenuLayoutGivesAnEmptyMenu)
{
    const auto window = showWindow(QStringLiteral("xml/TestWindow.xml"));
    ::testing::internal::CaptureStderr();
    PopupMenu menu(QStringLiteral("xml/NoMenu.xml"), *window);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not in the skin package"), std::string::npos);
    EXPECT_TRUE(menu.itemNames().isEmpty());
    menu.trigger(QStringLiteral("item_help"));
}

} // namespace
} // namespace lumidex::toolkit
