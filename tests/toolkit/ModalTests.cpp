// Modal loops and their results, answered headless through the test hook, and the Escape and
// Enter filter, on a message box made the way the program makes its own.
#include "QtTestEnvironment.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/EditUI.h"
#include "toolkit/ModalTestHook.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace lumidex::toolkit {
namespace {

using testing::runPendingEvents;

// A box like the program's: OK gives 1, Cancel, the close button and Escape give 2; Enter is
// swallowed.
class SampleBox : public WindowImplBase
{
public:
    // Counts every key that reaches keyFilter other than Escape; the Enter test expects 2 after it
    // sends one Return and one Enter.
    int enterPresses = 0;

protected:
    // Only clicks on okbtn and cancelbtn are handled here, closing with 1 and 2. Everything else,
    // including a click on closebtn, goes to the base class, and the case table expects that click
    // to close with 2.
    void notify(const Notification& notification) override
    {
        if (notification.type == events::click && notification.controlName == QLatin1String("okbtn")) {
            requestClose(1);
        } else if (notification.type == events::click &&
                   notification.controlName == QLatin1String("cancelbtn")) {
            requestClose(2);
        } else {
            WindowImplBase::notify(notification);
        }
    }

    // Returns true for each key it is given. The Enter test relies on Return and Enter being
    // counted here without closing the box.
    bool keyFilter(int key) override
    {
        if (key == Qt::Key_Escape) {
            requestClose(2);
        } else {
            ++enterPresses;
        }
        return true;
    }
};

// Builds a fresh box for each call, so no case inherits state from an earlier one. The result is
// whatever the hook's queued answer makes showModal return.
int runBox()
{
    SampleBox box;
    box.create(QStringLiteral("xml/SampleBox.xml"), QSize(550, 200));
    box.centreOn(nullptr);
    return box.showModal();
}

class ModalLoops : public ::testing::Test
{
protected:
    // Resets the hook after each test so queued answers and records cannot leak into the next
    // test.
    void TearDown() override { ModalTestHook::reset(); }
};

TEST_F(ModalLoops, ReturnTheResultOfTheWayTheyWereClosed)
{
    // how only labels failure output; answer queues one answer on the hook before the box opens;
    // result is the value showModal must return.
    struct Case
    {
        const char* how;
        std::function<void()> answer;
        int result;
    };
    const std::vector<Case> cases = {
        {"OK", [] { ModalTestHook::clickNext(QStringLiteral("okbtn")); }, 1},
        {"Cancel", [] { ModalTestHook::clickNext(QStringLiteral("cancelbtn")); }, 2},
        {"close button", [] { ModalTestHook::clickNext(QStringLiteral("closebtn")); }, 2},
        {"Escape", [] { ModalTestHook::pressKeyNext(Qt::Key_Escape); }, 2},
        {"a given result", [] { ModalTestHook::setNextAnswer(7); }, 7},
    };
    // Each answer is queued just before its box opens, so exactly one is pending. The next check
    // proves the loop used it up.
    for (const Case& item : cases) {
        item.answer();
        EXPECT_EQ(runBox(), item.result) << item.how;
        EXPECT_EQ(ModalTestHook::pendingAnswers(), 0) << item.how;
    }
    // One record is kept per modal loop, so five cases give five records. Record 0 is the OK case,
    // with its layout, its result 1, and the box's title text.
    ASSERT_EQ(ModalTestHook::records().size(), cases.size());
    EXPECT_EQ(ModalTestHook::records()[0].layout, QStringLiteral("xml/SampleBox.xml"));
    EXPECT_EQ(ModalTestHook::records()[0].result, 1);
    EXPECT_EQ(ModalTestHook::records()[0].texts.at(QStringLiteral("title")), QStringLiteral("Question"));
}

TEST_F(ModalLoops, EnterIsSwallowedAndTheBoxStaysOpen)
{
    bool stillOpen = false;
    int presses = 0;
    // A callable answer gets the open window. It sends Return and Enter straight to the window,
    // then reads visibility and the count before closing the box itself.
    ModalTestHook::setNextAnswer([&](WindowImplBase& window) {
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&window, &press);
        }
        // Lets a close request posted by the filter take effect before isVisible is read;
        // otherwise a queued close would go unseen.
        runPendingEvents();
        stillOpen = window.isVisible();
        // The cast holds because runBox always opens a SampleBox.
        presses = static_cast<SampleBox&>(window).enterPresses;
        // 3 is a value no button or key gives, so the result can only come from this answer.
        window.requestClose(3);
    });
    EXPECT_EQ(runBox(), 3);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(presses, 2);
}

TEST_F(ModalLoops, AnAnswerCanFillFieldsBeforeItClicks)
{
    QString typed;
    // An answer may work on controls before closing. Here it finds the password edit in the test
    // layout, sets its text and reads it back.
    ModalTestHook::setNextAnswer([&](WindowImplBase& window) {
        auto* edit = window.find<EditUI>(QStringLiteral("EditPassword"));
        edit->setText(QStringLiteral("secret"));
        typed = edit->text();
        window.requestClose(1);
    });
    WindowImplBase window;
    window.create(QStringLiteral("xml/TestWindow.xml"));
    EXPECT_EQ(window.showModal(), 1);
    EXPECT_EQ(typed, QStringLiteral("secret"));
}

TEST_F(ModalLoops, AnUnansweredBoxClosesWithCancelInsteadOfHanging)
{
    // The first box uses up the only answer. The second finds none, logs "has no answer" and
    // closes with 2 instead of blocking the test.
    ModalTestHook::setNextAnswer(1);
    EXPECT_EQ(runBox(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runBox(), 2);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("has no answer"), std::string::npos);
}

TEST_F(ModalLoops, AClickOnAControlTheBoxLacksClosesWithCancel)
{
    // A click on a control name the layout lacks is logged by name, and the box closes with 2.
    ModalTestHook::clickNext(QStringLiteral("nosuchbtn"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runBox(), 2);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no button 'nosuchbtn'"), std::string::npos);
}

TEST_F(ModalLoops, AQueryCloseThatRefusesKeepsTheLoopRunning)
{
    class Stubborn : public WindowImplBase
    {
    public:
        int asked = 0;

    protected:
        // The first request makes asked 1 and 1 > 1 is false, so it is refused; the second makes
        // it 2 and is accepted. The loop therefore ignores 2 and returns 4.
        bool queryClose(int) override { return ++asked > 1; }
    };
    ModalTestHook::setNextAnswer([](WindowImplBase& window) {
        window.requestClose(2);
        window.requestClose(4);
    });
    Stubborn window;
    window.create(QStringLiteral("xml/SampleBox.xml"));
    EXPECT_EQ(window.showModal(), 4);
    EXPECT_EQ(window.asked, 2);
}

TEST_F(ModalLoops, AWindowClosedBeforeItsLoopReturnsAtOnce)
{
    SampleBox box;
    box.create(QStringLiteral("xml/SampleBox.xml"));
    // The close is requested and processed before showModal. showModal then returns the stored 1
    // at once rather than running a loop nothing would answer.
    box.requestClose(1);
    runPendingEvents();
    EXPECT_EQ(box.showModal(), 1);
}

TEST_F(ModalLoops, TheFolderChooserTakesTheNextFolderOrIsCancelled)
{
    // Folder answers are taken in order: the first call gets the path and the second the queued
    // nullopt, meaning cancelled. The third finds nothing queued, also gives nullopt, and logs
    // why.
    ModalTestHook::setNextFolder(QStringLiteral("/tmp/out"));
    ModalTestHook::setNextFolder(std::nullopt);
    EXPECT_EQ(chooseFolder(nullptr, QStringLiteral("Pick")), QStringLiteral("/tmp/out"));
    EXPECT_EQ(chooseFolder(nullptr, QStringLiteral("Pick")), std::nullopt);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(chooseFolder(nullptr, QStringLiteral("Pick")), std::nullopt);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("folder chooser has no answer"),
              std::string::npos);
}

TEST_F(ModalLoops, WithoutTheHookTheDefaultKeyFilterLeavesKeysAlone)
{
    // No modal loop is running, so the hook is inactive and the base key filter is in force.
    // Escape must leave the window visible.
    const auto window = testing::showWindow(QStringLiteral("xml/TestWindow.xml"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &escape);
    runPendingEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(ModalTestHook::isActive());
}

} // namespace
} // namespace lumidex::toolkit
