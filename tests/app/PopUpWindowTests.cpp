// The pop-up base of the dialogs: its set-up at "windowinit", the buttons it answers itself,
// the clicks it leaves to the dialog, a dialog's own cancel procedure, and its language texts.
#include "app/CPopUpWnd.h"
#include "tests/app/ShellTestSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ModalTestHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using testing::TestProgram;
using toolkit::ModalTestHook;

// A dialog on the password layout that records what reaches it.
class RecordingDialog : public CPopUpWnd
{
public:
    // Hands the password layout to the base. ownCancel decides whether cancel() also runs the base
    // cancel, which on its own closes the modal loop with 2, as the second test expects.
    RecordingDialog(const LanguageSettings& texts, bool ownCancel)
        : CPopUpWnd(texts, QStringLiteral("xml\\DecryptionWnd.xml"))
        , m_ownCancel(ownCancel)
    { }

    // Counts initialise() calls. The first test expects exactly one from create and showModal
    // together, so showing the window must not run the set-up again.
    int initialised = 0;
    int cancels = 0;
    // Holds the names of the controls whose clicks reached clicked(), in arrival order. A hidden
    // or disabled default button must leave it empty.
    QStringList clicks;

protected:
    // Applies the DecryptionWnd section written in SetUp. A control the section does not name
    // keeps its layout text, which is why LblPassword still reads Password: in the first test.
    void initialise() override
    {
        ++initialised;
        applyLanguageSection("DecryptionWnd");
    }
    // Only BtnOK ends the loop, with 1; any other click is only recorded.
    void clicked(const toolkit::Notification& notification) override
    {
        clicks << notification.controlName;
        if (notification.controlName == QLatin1String("BtnOK")) {
            requestClose(1);
        }
    }
    QString defaultButton() const override { return QStringLiteral("BtnOK"); }
    // Counts every cancel before anything else, so the tests can see that the close button and
    // Escape reached it even when it does not close the window.
    void cancel() override
    {
        ++cancels;
        if (!m_ownCancel) {
            CPopUpWnd::cancel();
        }
    }

private:
    bool m_ownCancel;
};

class PopUpWindows : public ::testing::Test
{
protected:
    // Clears whatever an earlier test queued on the hook. Then writes a config that chooses
    // English, and an English file whose DecryptionWnd texts differ from the layout's, so the
    // records show where each text came from.
    void SetUp() override
    {
        ModalTestHook::reset();
        program.writeConfig("[DefaultLanguage]\nDefault=English\n");
        program.writeLanguage("English", "[DecryptionWnd]\nTitle=Unlock\nBtnOK=Open\nBtnCancel=Leave\n");
    }
    // Clears the hook again so that answers queued but not used do not reach the next test.
    void TearDown() override { ModalTestHook::reset(); }

    TestProgram program;
};

TEST_F(PopUpWindows, SetUpOnceTakeTheirSectionsTextsAndLeaveOtherClicksToTheDialog)
{
    RecordingDialog dialog(program.texts(), false);
    dialog.create(nullptr, 550, 200);
    // Queues a click on BtnOK for the modal loop opened next. The base passes it to clicked(),
    // which closes with 1.
    ModalTestHook::clickNext(QStringLiteral("BtnOK"));
    EXPECT_EQ(dialog.showModal(), 1);
    EXPECT_EQ(dialog.initialised, 1);
    EXPECT_EQ(dialog.clicks, QStringList({QStringLiteral("BtnOK")}));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("UIPopUpWnd"));
    // The hook keeps one record per modal run, holding the texts on view; the last record belongs
    // to this dialog.
    const ModalTestHook::Record& record = ModalTestHook::records().back();
    EXPECT_EQ(record.texts.at(QStringLiteral("Title")), QStringLiteral("Unlock"));
    EXPECT_EQ(record.texts.at(QStringLiteral("BtnOK")), QStringLiteral("Open"));
    EXPECT_EQ(record.texts.at(QStringLiteral("BtnCancel")), QStringLiteral("Leave"));
    EXPECT_EQ(record.texts.at(QStringLiteral("LblPassword")), QStringLiteral("Password:"));
}

TEST_F(PopUpWindows, TheCloseButtonAndEscapeCancelUnlessTheDialogCancelsItsOwnWay)
{
    struct Way
    {
        const char* name;
        std::function<void(toolkit::WindowImplBase&)> act;
    };
    const Way ways[] = {
        {"the close button",
         [](toolkit::WindowImplBase& window) {
             window.find<toolkit::ButtonUI>(QStringLiteral("closebtn"))->performClick();
         }},
        {"Escape",
         [](toolkit::WindowImplBase& window) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             // Escape goes to the focused widget when there is one, as a typed key would, else to
             // the window itself.
             QApplication::sendEvent(window.focusWidget() != nullptr ? window.focusWidget() : &window,
                                     &press);
         }},
    };
    // Each way is tried twice. On a dialog whose cancel falls through to the base, it must close
    // with 2 after one cancel. On a dialog with its own cancel, it must stay modal.
    for (const Way& way : ways) {
        RecordingDialog plain(program.texts(), false);
        plain.create(nullptr, 550, 200);
        ModalTestHook::setNextAnswer(way.act);
        EXPECT_EQ(plain.showModal(), 2) << way.name;
        EXPECT_EQ(plain.cancels, 1) << way.name;

        // A dialog with a cancel procedure of its own stays open until it decides.
        RecordingDialog own(program.texts(), true);
        own.create(nullptr, 550, 200);
        ModalTestHook::setNextAnswer([&way, &own](toolkit::WindowImplBase& window) {
            way.act(window);
            // Lets queued events run, so any close the cancel asked for would already have
            // happened before the checks.
            testing::runPendingEvents();
            EXPECT_TRUE(window.isRunningModal()) << way.name;
            EXPECT_EQ(own.cancels, 1) << way.name;
            // Closes with 1, a result the base cancel never gives, so showModal's value shows who
            // closed the window.
            window.requestClose(1);
        });
        EXPECT_EQ(own.showModal(), 1) << way.name;
    }
}

TEST_F(PopUpWindows, EnterClicksTheDefaultButtonOnlyWhileItIsShownAndEnabled)
{
    struct Case
    {
        const char* state;
        bool shown;
        bool enabled;
        int result;
    };
    // A key that closes nothing leaves the dialog open until the test closes it with 3.
    const Case cases[] = {{"shown", true, true, 1}, {"hidden", false, true, 3}, {"disabled", true, false, 3}};
    for (const Case& item : cases) {
        RecordingDialog dialog(program.texts(), false);
        dialog.create(nullptr, 550, 200);
        // Each case sets the default button's state inside the modal loop, then presses Return
        // where a user would type it.
        ModalTestHook::setNextAnswer([&item](toolkit::WindowImplBase& window) {
            auto* ok = window.find<toolkit::ButtonUI>(QStringLiteral("BtnOK"));
            ok->setVisible(item.shown);
            ok->setEnabled(item.enabled);
            // Typed into the password field, where the focus is.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(window.focusWidget() != nullptr ? window.focusWidget() : &window, &press);
            testing::runPendingEvents();
            // Always asks to close with 3. In the shown case Return has already closed with 1, and
            // the test expects that result to stand.
            window.requestClose(3);
        });
        EXPECT_EQ(dialog.showModal(), item.result) << item.state;
        EXPECT_EQ(dialog.clicks, item.result == 1 ? QStringList {QStringLiteral("BtnOK")} : QStringList {})
            << item.state;
    }
}

} // namespace
} // namespace lumidex::app
