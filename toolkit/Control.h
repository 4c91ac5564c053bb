// The part every control of the toolkit shares, whatever Qt widget it is: its name and
// virtual-window name, the size hints its container lays it out by, its text and colours, a
// tag, and the notifications it sends. The setters may be called from any thread: off the GUI
// thread they queue the change to it. Getters belong to the GUI thread.
#pragma once

#include "toolkit/ImageSpec.h"
#include "toolkit/LayoutResources.h"
#include "toolkit/Notification.h"

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

namespace lumidex::toolkit {

class ContainerUI;

// How a container places a control (all in pixels; 0 = not fixed).
struct LayoutHints
{
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    QMargins padding;      // room kept free around the control
    bool floating = false; // placed at `position`, outside the flow
    QRect position;        // relative to the container's inner area
};

// The look that the painted controls share.
struct ControlLook
{
    QString text;
    QColor textColor = QColor(0x33, 0x33, 0x33);
    QColor disabledTextColor = QColor(0xA0, 0xA0, 0xA0);
    QColor bkColor;     // invalid: no background
    QColor borderColor; // invalid: no border
    int borderSize = 0;
    int borderRound = 0;
    ImageSpec bkImage;
    int font = -1; // index into the font table; -1: the default font
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QMargins textPadding;
    bool wrap = false;
    bool ellipsis = false;
    bool markup = true; // false: the text is shown as it stands, braces and all
};

class Control
{
public:
    explicit Control(QWidget& self);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget& widget() const { return m_widget; }
    QString name() const { return m_widget.objectName(); }
    void setName(const QString& name) { m_widget.setObjectName(name); }

    // The class name the layout used ("Button", "FileTree", ...).
    QString className() const { return m_className; }
    void setClassName(const QString& name) { m_className = name; }

    // The virtual-window name of this control or of its nearest ancestor that has one.
    QString virtualWindow() const;
    void setVirtualWindowName(const QString& name) { m_virtualWindow = name; }

    LayoutHints& hints() { return m_hints; }
    const LayoutHints& hints() const { return m_hints; }

    void setResources(std::shared_ptr<const LayoutResources> resources);
    const LayoutResources& resources() const { return *m_resources; }
    std::shared_ptr<const LayoutResources> sharedResources() const { return m_resources; }
    QFont font() const;

    // Takes one layout attribute. Returns false for an attribute this class does not know or a
    // value it cannot read; the builder reports that and goes on.
    virtual bool applyAttribute(const QString& name, const QString& value);

    // Called once the builder has made the control's children and set every attribute.
    virtual void finishBuilding() { }

    // Setters, safe from any thread (queued to the GUI thread when called elsewhere).
    void setText(const QString& text);
    void setTextColor(const QColor& color);
    void setBkColor(const QColor& color);
    void setBkImage(const QString& imageSpec);
    void setVisible(bool visible);
    void setEnabled(bool enabled);
    void setTag(quintptr tag);
    void setToolTip(const QString& text);

    // Getters, GUI thread only.
    virtual QString text() const { return m_look.text; }
    QColor textColor() const { return m_look.textColor; }
    QColor bkColor() const { return m_look.bkColor; }
    quintptr tag() const { return m_tag; }
    bool isVisible() const { return m_visible; } // the control's own flag, not its ancestors'
    bool isEnabled() const { return m_widget.isEnabled(); }
    const ControlLook& look() const { return m_look; }

    // Per-control timers: every `milliseconds` the control sends "timer" with wParam = id.
    // Starting an id that runs restarts it. Safe from any thread.
    void startTimer(int id, int milliseconds);
    void stopTimer(int id);

    // Whether a press on this control starts no caption drag of the window.
    virtual bool blocksCaptionDrag() const { return false; }

    // Sends a notification from this control to its window (or pop-up menu) at once.
    void notify(const QString& event, qint64 wParam = 0, qint64 lParam = 0, void* item = nullptr);

    // The container that lays this control out, if any.
    ContainerUI* parentContainer() const;

    // The first control named `name` in this control's subtree (itself included), depth first.
    Control* findControl(const QString& name);

    // The Control of a widget, when it is one.
    static Control* of(QWidget* widget);

protected:
    ControlLook& look() { return m_look; }

    // Hooks run on the GUI thread after a setter changed something; the default repaints.
    virtual void applyText(const QString& text);
    virtual void lookChanged();

private:
    bool applyLookAttribute(const QString& name, const QString& value);
    bool applyHintAttribute(const QString& name, const QString& value);
    void changeVisibility(bool visible);

    QWidget& m_widget;
    QString m_className;
    QString m_virtualWindow;
    LayoutHints m_hints;
    ControlLook m_look;
    std::shared_ptr<const LayoutResources> m_resources;
    quintptr m_tag = 0;
    bool m_visible = true;
    std::map<int, QTimer*> m_timers;
};

} // namespace lumidex::toolkit
