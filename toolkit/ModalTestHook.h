// Answers modal windows and the folder chooser for headless tests ("next answer"). Once a test
// gives an answer, the hook is on: every modal window then takes the next answer in order once
// it is up, and a modal window without an answer left closes at once with 2 and says so on
// stderr, so a test never hangs on a box nobody answers. Each modal window's layout, the
// texts of its named controls when it was answered, and its result are recorded. GUI thread
// only; reset() turns the hook off again.
#pragma once

#include "toolkit/FolderChooser.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace lumidex::toolkit {

class WindowImplBase;

class ModalTestHook
{
public:
    using Answer = std::function<void(WindowImplBase&)>;

    // The next modal window closes with `result`.
    static void setNextAnswer(int result);
    // The next modal window runs `answer` (which may fill fields and click buttons).
    static void setNextAnswer(Answer answer);
    // The next modal window gets a click on the named button, option or text.
    static void clickNext(const QString& controlName);
    // The next modal window gets a key press (Qt::Key_Escape, Qt::Key_Return, ...).
    static void pressKeyNext(int key);
    // The next folder chooser returns `folder`, or is cancelled when it is nothing; a chooser
    // with a check box sees it ticked or not as `optionChecked` says.
    static void setNextFolder(std::optional<QString> folder, bool optionChecked = false);

    static bool isActive();
    static int pendingAnswers();
    static void reset();

    struct Record
    {
        QString layout;
        std::map<QString, QString> texts; // control name -> text, when it was answered
        int result = 0;
    };
    static const std::vector<Record>& records();

    // Used by the toolkit.
    static void modalShown(WindowImplBase& window);
    static void modalEnded(WindowImplBase& window, int result);
    // Nothing when the hook is off; otherwise the folder answer (itself nothing on cancel).
    static std::optional<std::optional<FolderChoice>> takeFolderAnswer();
};

} // namespace lumidex::toolkit
