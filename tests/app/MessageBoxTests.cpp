// The message box: the layout and default title of each kind, the results of its buttons, of
// its close button, of Escape and of Enter, the caller's text shown as it stands, and its size
// and place.
#include "app/CMessageBox.h"
#include "tests/app/ShellTestSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ModalTestHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::runPendingEvents;
using testing::TestProgram;
using toolkit::ModalTestHook;

// Each test gets a fresh modal hook and a test program whose English language file gives all five
// default titles and its own button texts, so a recorded box shows whether a text came from the
// language file or from elsewhere.
class MessageBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook is reset both here and in TearDown, so every test starts and ends with the hook
        // in the same state.
        ModalTestHook::reset();
        program.writeConfig("[DefaultLanguage]\nDefault=English\n");
        // "Okay" and "Abort" differ from the layout's own "OK" and "Cancel" (see the
        // missing-language test), so matching them proves the buttons took their texts from this
        // file.
        program.writeLanguage("English",
                              "[Messages]\nMSG0401=Error title\nMSG0402=Confirm title\n"
                              "MSG0403=Information title\nMSG0404=Question title\n"
                              "MSG0405=Warning title\n"
                              "[MessageBox]\nokbtn=Okay\ncancelbtn=Abort\n");
    }
    void TearDown() override { ModalTestHook::reset(); }

    // Shows a box with no owner at a fixed 550 by 200. The title defaults to nullopt, which asks
    // for the kind's default title. The return value is whatever the answer queued on the hook
    // produced.
    int show(MessageBoxKind kind, const std::optional<QString>& title = std::nullopt,
             const QString& text = QStringLiteral("Something happened."), QWidget* owner = nullptr)
    {
        return showMessageBox(program.texts(), kind, owner, title, text, 550, 200);
    }

    // The record of the box shown last, read right after each show.
    const ModalTestHook::Record& lastBox() const { return ModalTestHook::records().back(); }

    TestProgram program;
};

TEST_F(MessageBoxes, EachKindHasItsLayoutDefaultTitleAndButtons)
{
    struct Kind
    {
        int number;
        const char* layout;
        const char* title;
        bool hasCancel;
    };
    // Warning takes MSG0405 and Question MSG0404; a number that is no kind shows an Error box.
    const Kind kinds[] = {
        {0, "xml\\MessageBox_Error.xml", "Error title", false},
        {1, "xml\\MessageBox_Confirm.xml", "Confirm title", true},
        {2, "xml\\MessageBox_Information.xml", "Information title", false},
        {3, "xml\\MessageBox_Warning.xml", "Warning title", false},
        {4, "xml\\MessageBox_Question.xml", "Question title", true},
        {7, "xml\\MessageBox_Error.xml", "Error title", false},
        {-1, "xml\\MessageBox_Error.xml", "Error title", false},
    };
    // The answer is queued before each call, since show returns only with the box's result.
    for (const Kind& kind : kinds) {
        ModalTestHook::clickNext(QStringLiteral("okbtn"));
        // The cast also feeds 7 and -1, which match no named kind; the table expects both to fall
        // back to the Error layout and title.
        EXPECT_EQ(show(static_cast<MessageBoxKind>(kind.number)), messageBoxOk) << kind.number;
        const ModalTestHook::Record& box = lastBox();
        EXPECT_EQ(box.layout, QString::fromLatin1(kind.layout)) << kind.number;
        EXPECT_EQ(box.texts.at(QStringLiteral("title")), QString::fromLatin1(kind.title)) << kind.number;
        EXPECT_EQ(box.texts.at(QStringLiteral("message")), QStringLiteral("Something happened."))
            << kind.number;
        EXPECT_EQ(box.texts.at(QStringLiteral("okbtn")), QStringLiteral("Okay")) << kind.number;
        // A count of zero proves the single-button kinds record no cancel text at all.
        EXPECT_EQ(box.texts.count(QStringLiteral("cancelbtn")), kind.hasCancel ? 1u : 0u) << kind.number;
        if (kind.hasCancel) {
            EXPECT_EQ(box.texts.at(QStringLiteral("cancelbtn")), QStringLiteral("Abort")) << kind.number;
        }
    }
}

// OK gives 1; Cancel, the close button and Escape all give 2, whatever the kind of box.
TEST_F(MessageBoxes, CancelTheCloseButtonAndEscapeAnswerTwo)
{
    struct Answer
    {
        const char* name;
        MessageBoxKind kind;
        // Queues the answer for the next box shown.
        std::function<void()> give;
        int result;
    };
    const Answer answers[] = {
        {"OK of a Question box", MessageBoxKind::Question,
         [] { ModalTestHook::clickNext(QStringLiteral("okbtn")); }, 1},
        {"Cancel of a Question box", MessageBoxKind::Question,
         [] { ModalTestHook::clickNext(QStringLiteral("cancelbtn")); }, 2},
        {"Cancel of a Confirm box", MessageBoxKind::Confirm,
         [] { ModalTestHook::clickNext(QStringLiteral("cancelbtn")); }, 2},
        {"the close button of an Error box", MessageBoxKind::Error,
         [] { ModalTestHook::clickNext(QStringLiteral("closebtn")); }, 2},
        {"Escape in an Information box", MessageBoxKind::Information,
         [] { ModalTestHook::pressKeyNext(Qt::Key_Escape); }, 2},
        {"Escape in a Warning box", MessageBoxKind::Warning,
         [] { ModalTestHook::pressKeyNext(Qt::Key_Escape); }, 2},
    };
    for (const Answer& answer : answers) {
        answer.give();
        EXPECT_EQ(show(answer.kind), answer.result) << answer.name;
    }
}

TEST_F(MessageBoxes, EnterIsOkAndEscapeCancels)
{
    struct Case
    {
        MessageBoxKind kind;
        int key;
        int result;
    };
    const Case cases[] = {
        {MessageBoxKind::Question, Qt::Key_Return, messageBoxOk},
        {MessageBoxKind::Question, Qt::Key_Enter, messageBoxOk},
        {MessageBoxKind::Question, Qt::Key_Escape, messageBoxCancel},
        {MessageBoxKind::Confirm, Qt::Key_Return, messageBoxOk},
        {MessageBoxKind::Error, Qt::Key_Return, messageBoxOk},
    };
    for (const Case& item : cases) {
        // Tags every failure with the kind and key code, since the loop's cases share one
        // assertion.
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(item.kind) << ", key " << item.key);
        // A key that closes nothing leaves the box to its close button, which answers 3 here.
        ModalTestHook::setNextAnswer([&item](toolkit::WindowImplBase& box) {
            QKeyEvent press(QEvent::KeyPress, item.key, Qt::NoModifier);
            // The key goes to the focused widget, as a real key press would, or to the box itself
            // when nothing has focus.
            QApplication::sendEvent(box.focusWidget() != nullptr ? box.focusWidget() : &box, &press);
            // Lets any close the key set off happen first, so requestClose(3) decides the result
            // only when the key closed nothing.
            runPendingEvents();
            box.requestClose(3);
        });
        EXPECT_EQ(show(item.kind), item.result);
    }
}

TEST_F(MessageBoxes, TheCallersTitleAndTextAreShownAsTheyStand)
{
    // The "\\n" in the source is a backslash followed by n, not a line break. The text also holds
    // markup-like braces and printf conversions, and all of it must reach the box unchanged.
    const QString text = QStringLiteral("Line one\\nstill line one; {u}not underlined{/u} 100%s %d");
    // The result is not checked here; answer 1 only closes the box.
    ModalTestHook::setNextAnswer(1);
    show(MessageBoxKind::Warning, QStringLiteral("Own title"), text);
    EXPECT_EQ(lastBox().texts.at(QStringLiteral("title")), QStringLiteral("Own title"));
    EXPECT_EQ(lastBox().texts.at(QStringLiteral("message")), text);

    // An empty title is a title too: the default is only for none.
    ModalTestHook::setNextAnswer(1);
    show(MessageBoxKind::Warning, QString(), text);
    EXPECT_EQ(lastBox().texts.at(QStringLiteral("title")), QString());
}

TEST_F(MessageBoxes, AMissingLanguageFileGivesEmptyTitlesAndTheLayoutsButtonTexts)
{
    // This second program gets no writeConfig or writeLanguage call, so its texts come with no
    // language file behind them.
    TestProgram empty;
    ModalTestHook::clickNext(QStringLiteral("cancelbtn"));
    EXPECT_EQ(showMessageBox(empty.texts(), MessageBoxKind::Confirm, nullptr, std::nullopt,
                             QStringLiteral("?"), 550, 200),
              messageBoxCancel);
    EXPECT_EQ(lastBox().texts.at(QStringLiteral("title")), QString());
    EXPECT_EQ(lastBox().texts.at(QStringLiteral("okbtn")), QStringLiteral("OK"));
    EXPECT_EQ(lastBox().texts.at(QStringLiteral("cancelbtn")), QStringLiteral("Cancel"));
}

TEST_F(MessageBoxes, TakeTheGivenSizeButNeverLessThanTheirMinimumAndCentreOnTheOwner)
{
    // The owner is moved to a known place, so the owned boxes centre on a placed window.
    auto owner = testing::showMainWindow(program.texts());
    owner->move(40, 30);
    runPendingEvents();
    struct Case
    {
        QSize asked;
        QSize shown;
        bool owned;
    };
    // Asking for 350 by 150 shows 430 by 170, so that is this layout's minimum, applied to each
    // side. 600 by 200 and 550 by 180 are above it and stay as asked. A box without an owner
    // centres on the available area of the owner's screen instead.
    const Case cases[] = {
        {{600, 200}, {600, 200}, true}, {{350, 150}, {430, 170}, false}, {{550, 180}, {550, 180}, true}};
    for (const Case& sizing : cases) {
        QSize size;
        QPoint centre;
        // The size and frame centre are read while the box is open, then it is closed with 1.
        ModalTestHook::setNextAnswer([&](toolkit::WindowImplBase& box) {
            size = box.size();
            centre = box.frameGeometry().center();
            box.requestClose(1);
        });
        showMessageBox(program.texts(), MessageBoxKind::Information, sizing.owned ? owner.get() : nullptr,
                       std::nullopt, QStringLiteral("text"), sizing.asked.width(), sizing.asked.height());
        EXPECT_EQ(size, sizing.shown);
        const QPoint expected =
            sizing.owned ? owner->frameGeometry().center() : owner->screen()->availableGeometry().center();
        // A two-pixel Manhattan distance allows for rounding when the box is centred.
        EXPECT_LE((centre - expected).manhattanLength(), 2) << sizing.asked.width();
    }
}

} // namespace
} // namespace lumidex::app
