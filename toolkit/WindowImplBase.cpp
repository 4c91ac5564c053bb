// The skinned window base.
#include "toolkit/WindowImplBase.h"

#include "toolkit/Compositing.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/Control.h"
#include "toolkit/FontTable.h"
#include "toolkit/GuiThread.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/SkinPackage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace lumidex::toolkit {

WindowImplBase::WindowImplBase(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
    , m_frame(*this)
{
    static const bool substituted = [] {
        FontTable::installSubstitutions();
        return true;
    }();
    (void)substituted;
    setAttribute(Qt::WA_TranslucentBackground);
    qApp->installEventFilter(this);
}

WindowImplBase::~WindowImplBase()
{
    qApp->removeEventFilter(this);
}

void WindowImplBase::create(const QString& layoutPath, QSize size)
{
    m_layoutPath = layoutPath;
    BuiltWindow built = LayoutBuilder::buildWindow(layoutPath, *this, SkinPackage::embedded());
    m_root = built.root;
    m_frame.setSpec(built.frame);
    if (!built.frame.title.isEmpty()) {
        setWindowTitle(built.frame.title);
    }
    if (built.frame.minimumSize.isValid() && !built.frame.minimumSize.isEmpty()) {
        setMinimumSize(built.frame.minimumSize);
    }
    if (built.frame.maximumSize.isValid() && !built.frame.maximumSize.isEmpty()) {
        setMaximumSize(built.frame.maximumSize);
    }
    QSize initial = size.isValid() && !size.isEmpty() ? size : built.frame.size;
    if (!initial.isValid() || initial.isEmpty()) {
        initial = QSize(400, 300);
    }
    resize(initial.expandedTo(minimumSize()));
    m_root->setGeometry(rect());
    m_frame.windowResized();
    updateMaxRestoreButtons();
}

Control* WindowImplBase::findControl(const QString& name) const
{
    if (m_root == nullptr || name.isEmpty()) {
        return nullptr;
    }
    return m_root->findControl(name);
}

void WindowImplBase::registerHandler(const QString& virtualWindow, NotifyHandler* handler)
{
    m_handlers[virtualWindow] = handler;
}

void WindowImplBase::unregisterHandler(const QString& virtualWindow)
{
    m_handlers.erase(virtualWindow);
}

void WindowImplBase::deliver(const Notification& notification)
{
    if (notification.sender != nullptr) {
        const QString part = notification.sender->virtualWindow();
        if (const auto found = m_handlers.find(part); !part.isEmpty() && found != m_handlers.end()) {
            found->second->notify(notification);
            return;
        }
    }
    notify(notification);
}

void WindowImplBase::notify(const Notification& notification)
{
    if (notification.type != events::click) {
        return;
    }
    const QString& name = notification.controlName;
    if (name == QLatin1String("closebtn")) {
        requestClose(2);
    } else if (name == QLatin1String("minbtn")) {
        showMinimized();
    } else if (name == QLatin1String("maxbtn")) {
        showMaximized();
        updateMaxRestoreButtons();
    } else if (name == QLatin1String("restorebtn")) {
        showNormal();
        updateMaxRestoreButtons();
    }
}

void WindowImplBase::updateMaxRestoreButtons()
{
    Control* maximise = findControl(QStringLiteral("maxbtn"));
    Control* restore = findControl(QStringLiteral("restorebtn"));
    if (maximise != nullptr && restore != nullptr) {
        maximise->setVisible(!isMaximized());
        restore->setVisible(isMaximized());
    }
}

bool WindowImplBase::keyFilter(int)
{
    return false;
}

bool WindowImplBase::queryClose(int)
{
    return true;
}

void WindowImplBase::handleMessage(int, qint64, qint64) { }

int WindowImplBase::showModal()
{
    if (m_closed) {
        return m_result;
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    ModalTestHook::modalShown(*this);
    QEventLoop loop;
    m_loop = &loop;
    if (!m_closed) {
        loop.exec(QEventLoop::DialogExec);
    }
    m_loop = nullptr;
    ModalTestHook::modalEnded(*this, m_result);
    return m_result;
}

void WindowImplBase::requestClose(int result)
{
    queueToGuiThread(*this, [this, result] { finishClose(result); });
}

void WindowImplBase::finishClose(int result)
{
    if (m_closed || !queryClose(result)) {
        return;
    }
    m_result = result;
    m_closed = true;
    m_closing = true;
    QWidget::close();
    m_closing = false;
    if (m_loop != nullptr) {
        m_loop->quit();
    }
}

void WindowImplBase::postMessage(int message, qint64 wParam, qint64 lParam)
{
    queueToGuiThread(*this, [this, message, wParam, lParam] { handleMessage(message, wParam, lParam); });
}

void WindowImplBase::centreOn(const QWidget* other)
{
    QRect around;
    if (other != nullptr && other->isVisible()) {
        around = other->frameGeometry();
    } else if (const QScreen* screen = this->screen()) {
        around = screen->availableGeometry();
    }
    if (around.isValid()) {
        move(around.center() - QPoint(width() / 2, height() / 2));
    }
}

bool WindowImplBase::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter) {
            return false;
        }
        // An ignored key travels up the parents and passes here again; ask only once.
        if (event == m_lastKeyEvent && m_lastKeyReceiver != nullptr && m_lastKeyReceiver != widget &&
            widget->isAncestorOf(m_lastKeyReceiver)) {
            return false;
        }
        m_lastKeyEvent = event;
        m_lastKeyReceiver = widget;
        return keyFilter(key);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return m_frame.handleMouse(*widget, *static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

void WindowImplBase::useCompositing(bool composites)
{
    if (composites != usesCompositing()) {
        m_frame.setSquareCorners(!composites);
        update();
        QEvent changed(compositingChangedEvent());
        QCoreApplication::sendEvent(this, &changed);
    }
}

void WindowImplBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    useCompositing(desktopComposites());
    if (!m_initialised) {
        m_initialised = true;
        notify(Notification {events::windowInit, QString(), nullptr, 0, 0, nullptr});
    }
}

void WindowImplBase::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // A close from outside (the window manager, the task bar) is a close request like the
    // close button's.
    event->ignore();
    requestClose(2);
}

void WindowImplBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_root != nullptr) {
        m_root->setGeometry(rect());
    }
    m_frame.windowResized();
}

void WindowImplBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        m_frame.windowResized();
        updateMaxRestoreButtons();
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        useCompositing(desktopComposites());
    }
}

void WindowImplBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath outline;
    const int radius = isMaximized() || !usesCompositing() ? 0 : m_frame.imageSpec().cornerRadius;
    outline.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(outline, Qt::white);
}

} // namespace lumidex::toolkit
