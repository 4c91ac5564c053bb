// The skinned window base: a frameless top-level window built from a layout of the skin
// package. It finds controls by name, takes their notifications and routes each one to the
// handler registered under the virtual-window name of the layout part the sender sits in (or
// to its own notify), runs modal loops that return a result, filters Escape and Enter, and
// takes posted messages from worker threads.
#pragma once

#include "toolkit/LayoutBuilder.h"
#include "toolkit/Notification.h"
#include "toolkit/WindowFrame.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QEventLoop;

namespace lumidex::toolkit {

class Control;
class ContainerUI;

class WindowImplBase : public QWidget, public NotificationSink
{
public:
    // A window above `owner` (none: a free top-level window).
    explicit WindowImplBase(QWidget* owner = nullptr);
    ~WindowImplBase() override;

    // Builds the controls from the layout `layoutPath` of the embedded skin package. `size`
    // overrides the layout's size; the layout's minimum size still holds. Call once.
    void create(const QString& layoutPath, QSize size = QSize());

    QString layoutPath() const { return m_layoutPath; }
    const WindowFrameSpec& frameSpec() const { return m_frame.imageSpec(); }
    ContainerUI* root() const { return m_root; }

    // The first control of that name in layout order, or null.
    Control* findControl(const QString& name) const;
    template <typename Kind>
    Kind* find(const QString& name) const
    {
        return dynamic_cast<Kind*>(findControl(name));
    }

    // Notifications of controls whose virtual window is `name` go to `handler` instead of this
    // window's notify. The handler must outlive the window or be unregistered first.
    void registerHandler(const QString& virtualWindow, NotifyHandler* handler);
    void unregisterHandler(const QString& virtualWindow);

    // Routes a notification (NotificationSink).
    void deliver(const Notification& notification) override;

    // Shows the window and runs its own event loop until it closes; returns the result it was
    // closed with (1 OK, 2 cancel or close, or what the window chose).
    int showModal();
    bool isRunningModal() const { return m_loop != nullptr; }
    int result() const { return m_result; }

    // Asks the window to close with `result`, as a posted request: it happens when the event
    // loop next runs, and only if queryClose agrees. Safe from any thread.
    void requestClose(int result);

    // Posts a message to the window's thread: handleMessage runs there later. Safe from any
    // thread; dropped when the window is gone by then.
    void postMessage(int message, qint64 wParam = 0, qint64 lParam = 0);

    // Draws the window with its rounded, see-through corners (true) or square and opaque
    // (false: the desktop does not composite). The window asks the desktop itself whenever it
    // is shown or activated, so that a compositing manager started or ended meanwhile counts.
    void useCompositing(bool composites);
    bool usesCompositing() const { return !m_frame.squareCorners(); }

    // Centres the window on `other`, or on its screen when there is none.
    void centreOn(const QWidget* other);

protected:
    // The window's own notifications: "windowinit" once at the first show, and those of
    // controls outside any handled virtual window. The default closes on "closebtn" (result 2)
    // and minimises, maximises and restores on "minbtn", "maxbtn" and "restorebtn".
    virtual void notify(const Notification& notification);

    // Escape and Enter pressed anywhere in the window; return true to swallow the key. The
    // default leaves both to the control that has the focus.
    virtual bool keyFilter(int key);

    // A close was asked for with `result`; return false to keep the window open.
    virtual bool queryClose(int result);

    virtual void handleMessage(int message, qint64 wParam, qint64 lParam);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void finishClose(int result);
    void updateMaxRestoreButtons();

    QString m_layoutPath;
    ContainerUI* m_root = nullptr;
    WindowFrame m_frame;
    std::map<QString, NotifyHandler*> m_handlers;
    QEventLoop* m_loop = nullptr;
    int m_result = 0;
    bool m_closing = false;
    bool m_closed = false;
    bool m_initialised = false;
    const QEvent* m_lastKeyEvent = nullptr;
    QPointer<QWidget> m_lastKeyReceiver;
};

} // namespace lumidex::toolkit
