// The test hook's queue of answers and its records.
#include "toolkit/ModalTestHook.h"

#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/WindowImplBase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <cstdio>
#include <deque>

namespace lumidex::toolkit {

namespace {

struct FolderAnswer
{
    bool chosen = false;
    FolderChoice choice;
};

struct HookState
{
    bool active = false;
    std::deque<ModalTestHook::Answer> answers;
    std::deque<FolderAnswer> folders;
    std::vector<ModalTestHook::Record> records;
};

HookState& state()
{
    static HookState hook;
    return hook;
}

void collectTexts(Control& control, std::map<QString, QString>& texts)
{
    if (!control.name().isEmpty() && !texts.count(control.name())) {
        texts[control.name()] = control.text();
    }
    for (QWidget* child : control.widget().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (Control* inner = Control::of(child)) {
            collectTexts(*inner, texts);
        }
    }
}

} // namespace

void ModalTestHook::setNextAnswer(int result)
{
    setNextAnswer([result](WindowImplBase& window) { window.requestClose(result); });
}

void ModalTestHook::setNextAnswer(Answer answer)
{
    state().active = true;
    state().answers.push_back(std::move(answer));
}

void ModalTestHook::clickNext(const QString& controlName)
{
    setNextAnswer([controlName](WindowImplBase& window) {
        auto* button = window.find<ButtonUI>(controlName);
        if (button == nullptr) {
            std::fprintf(stderr, "test hook: no button '%s' in %s; closing with 2\n",
                         qUtf8Printable(controlName), qUtf8Printable(window.layoutPath()));
            window.requestClose(2);
            return;
        }
        button->performClick();
    });
}

void ModalTestHook::pressKeyNext(int key)
{
    setNextAnswer([key](WindowImplBase& window) {
        QWidget* target = window.focusWidget() != nullptr ? window.focusWidget() : &window;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    });
}

void ModalTestHook::setNextFolder(std::optional<QString> folder, bool optionChecked)
{
    state().active = true;
    state().folders.push_back(
        FolderAnswer {folder.has_value(), FolderChoice {folder.value_or(QString()), optionChecked}});
}

bool ModalTestHook::isActive()
{
    return state().active;
}

int ModalTestHook::pendingAnswers()
{
    return static_cast<int>(state().answers.size() + state().folders.size());
}

void ModalTestHook::reset()
{
    state() = HookState();
}

const std::vector<ModalTestHook::Record>& ModalTestHook::records()
{
    return state().records;
}

void ModalTestHook::modalShown(WindowImplBase& window)
{
    HookState& hook = state();
    if (!hook.active) {
        return;
    }
    Record record;
    record.layout = window.layoutPath();
    hook.records.push_back(record);
    if (hook.answers.empty()) {
        std::fprintf(stderr, "test hook: modal window %s has no answer; closing it with 2\n",
                     qUtf8Printable(window.layoutPath()));
        window.requestClose(2);
        return;
    }
    Answer answer = std::move(hook.answers.front());
    hook.answers.pop_front();
    const std::size_t recordIndex = hook.records.size() - 1;
    QPointer<WindowImplBase> guard(&window);
    // After "windowinit" and whatever the window queued while it came up.
    QMetaObject::invokeMethod(
        &window,
        [guard, answer = std::move(answer), recordIndex] {
            if (guard.isNull()) {
                return;
            }
            if (recordIndex < state().records.size() && guard->root() != nullptr) {
                collectTexts(*guard->root(), state().records[recordIndex].texts);
            }
            answer(*guard);
        },
        Qt::QueuedConnection);
}

void ModalTestHook::modalEnded(WindowImplBase& window, int result)
{
    HookState& hook = state();
    for (auto record = hook.records.rbegin(); record != hook.records.rend(); ++record) {
        if (record->layout == window.layoutPath()) {
            record->result = result;
            return;
        }
    }
}

std::optional<std::optional<FolderChoice>> ModalTestHook::takeFolderAnswer()
{
    HookState& hook = state();
    if (!hook.active) {
        return std::nullopt;
    }
    if (hook.folders.empty()) {
        std::fprintf(stderr, "test hook: folder chooser has no answer; cancelled\n");
        return std::optional<FolderChoice>();
    }
    const FolderAnswer answer = hook.folders.front();
    hook.folders.pop_front();
    if (!answer.chosen) {
        return std::optional<FolderChoice>();
    }
    return std::optional<FolderChoice>(answer.choice);
}

} // namespace lumidex::toolkit
