// The shared part of every control: attributes, thread-safe setters, timers, notifications.
#include "toolkit/Control.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/GuiThread.h"

#include <QRegularExpression>

namespace lumidex::toolkit {

namespace {

// Splits the value into words, ignoring case, at spaces, commas or bars. Each word replaces only
// its own axis of `current`, so "align" and "valign" do not erase each other's axis. For example,
// current Left|VCenter with "right" gives Right|VCenter, and "bottom, center" gives
// HCenter|Bottom. One unknown word rejects the whole value. An empty value returns `current`
// unchanged.
std::optional<Qt::Alignment> parseAlignment(const QString& value, Qt::Alignment current)
{
    Qt::Alignment horizontal = current & Qt::AlignHorizontal_Mask;
    Qt::Alignment vertical = current & Qt::AlignVertical_Mask;
    // Static, so the expression is built once and shared by every call.
    static const QRegularExpression separators(QStringLiteral("[\\s,|]+"));
    for (const QString& word : value.toLower().split(separators, Qt::SkipEmptyParts)) {
        if (word == QLatin1String("left")) {
            horizontal = Qt::AlignLeft;
        } else if (word == QLatin1String("center") || word == QLatin1String("centre")) {
            horizontal = Qt::AlignHCenter;
        } else if (word == QLatin1String("right")) {
            horizontal = Qt::AlignRight;
        } else if (word == QLatin1String("top")) {
            vertical = Qt::AlignTop;
        } else if (word == QLatin1String("vcenter") || word == QLatin1String("middle")) {
            vertical = Qt::AlignVCenter;
        } else if (word == QLatin1String("bottom")) {
            vertical = Qt::AlignBottom;
        } else {
            return std::nullopt;
        }
    }
    return horizontal | vertical;
}

// Writes `target` only when the value parses and is at least `minimum`, which is 0 by default, so
// negative sizes are refused. On failure `target` keeps its old value and the builder gets false.
bool setInt(int& target, const QString& value, int minimum = 0)
{
    const std::optional<int> number = parseInt(value);
    if (!number || *number < minimum) {
        return false;
    }
    target = *number;
    return true;
}

// Like setInt, this leaves the target unchanged and returns false when the value cannot be read.
bool setColor(QColor& target, const QString& value)
{
    const std::optional<QColor> color = parseColor(value);
    if (!color) {
        return false;
    }
    target = *color;
    return true;
}

bool setFlag(bool& target, const QString& value)
{
    const std::optional<bool> flag = parseBool(value);
    if (!flag) {
        return false;
    }
    target = *flag;
    return true;
}

} // namespace

// Starts with the fallback resources, so font() and painting have a table to read until
// setResources is called.
Control::Control(QWidget& self)
    : m_widget(self)
    , m_resources(LayoutResources::fallback())
{ }

Control::~Control() = default;

// dynamic_cast yields null for a widget that is not a Control, and for a null pointer.
Control* Control::of(QWidget* widget)
{
    return dynamic_cast<Control*>(widget);
}

// Walks up through parentWidget(), stepping over widgets that are not Controls, and returns the
// first non-empty name. It returns an empty string when no widget on the way has one.
QString Control::virtualWindow() const
{
    for (QWidget* widget = &m_widget; widget != nullptr; widget = widget->parentWidget()) {
        if (const Control* control = of(widget); control != nullptr && !control->m_virtualWindow.isEmpty()) {
            return control->m_virtualWindow;
        }
    }
    return QString();
}

// A null argument falls back to the default resources, so this setter never leaves m_resources
// null.
void Control::setResources(std::shared_ptr<const LayoutResources> resources)
{
    m_resources = resources ? std::move(resources) : LayoutResources::fallback();
}

// A negative index, such as the default -1, means the default font. Any other index is looked up
// in the font table.
QFont Control::font() const
{
    return m_look.font >= 0 ? m_resources->fonts.font(m_look.font) : m_resources->fonts.defaultFont();
}

// Attributes that act on the widget itself are handled here. Any other name goes first to the hint
// attributes, then to the look attributes. False means none of them knows the name, or the value
// did not parse.
bool Control::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("name")) {
        setName(value);
        return true;
    }
    if (name == QLatin1String("virtualwnd")) {
        m_virtualWindow = value;
        return true;
    }
    // Goes through changeVisibility, so a parent container can decide whether the widget shows and
    // place its children again.
    if (name == QLatin1String("visible")) {
        bool visible = true;
        if (!setFlag(visible, value)) {
            return false;
        }
        changeVisibility(visible);
        return true;
    }
    if (name == QLatin1String("enabled")) {
        bool enabled = true;
        if (!setFlag(enabled, value)) {
            return false;
        }
        m_widget.setEnabled(enabled);
        return true;
    }
    if (name == QLatin1String("mouse")) {
        // mouse="false": presses and hovering go to whatever lies beneath, as for a caption
        // drawn over a card that is itself the button.
        bool takesMouse = true;
        if (!setFlag(takesMouse, value)) {
            return false;
        }
        m_widget.setAttribute(Qt::WA_TransparentForMouseEvents, !takesMouse);
        return true;
    }
    if (name == QLatin1String("tooltip")) {
        m_widget.setToolTip(value);
        return true;
    }
    // m_tag is written even when parsing fails, and only the return value reports the failure.
    if (name == QLatin1String("tag")) {
        bool ok = false;
        const qulonglong number = value.toULongLong(&ok);
        m_tag = static_cast<quintptr>(number);
        return ok;
    }
    // Only the exact lowercase words "hand" and "arrow" are accepted.
    if (name == QLatin1String("cursor")) {
        if (value == QLatin1String("hand")) {
            m_widget.setCursor(Qt::PointingHandCursor);
        } else if (value == QLatin1String("arrow")) {
            m_widget.setCursor(Qt::ArrowCursor);
        } else {
            return false;
        }
        return true;
    }
    return applyHintAttribute(name, value) || applyLookAttribute(name, value);
}

bool Control::applyHintAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("width")) {
        return setInt(m_hints.width, value);
    }
    if (name == QLatin1String("height")) {
        return setInt(m_hints.height, value);
    }
    if (name == QLatin1String("minwidth")) {
        return setInt(m_hints.minWidth, value);
    }
    if (name == QLatin1String("minheight")) {
        return setInt(m_hints.minHeight, value);
    }
    if (name == QLatin1String("maxwidth")) {
        return setInt(m_hints.maxWidth, value);
    }
    if (name == QLatin1String("maxheight")) {
        return setInt(m_hints.maxHeight, value);
    }
    if (name == QLatin1String("padding")) {
        const std::optional<QMargins> margins = parseMargins(value);
        if (!margins) {
            return false;
        }
        m_hints.padding = *margins;
        return true;
    }
    if (name == QLatin1String("float")) {
        return setFlag(m_hints.floating, value);
    }
    // Also fills width and height from the rectangle while they are still 0. Attributes apply in
    // layout order, so a width or height given before "pos" wins over it. One given after it
    // replaces the derived value.
    if (name == QLatin1String("pos")) {
        const std::optional<QRect> rect = parseEdgeRect(value);
        if (!rect) {
            return false;
        }
        m_hints.position = *rect;
        if (m_hints.width == 0) {
            m_hints.width = rect->width();
        }
        if (m_hints.height == 0) {
            m_hints.height = rect->height();
        }
        return true;
    }
    return false;
}

bool Control::applyLookAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("text")) {
        m_look.text = value;
        return true;
    }
    if (name == QLatin1String("textcolor")) {
        return setColor(m_look.textColor, value);
    }
    if (name == QLatin1String("disabledtextcolor")) {
        return setColor(m_look.disabledTextColor, value);
    }
    if (name == QLatin1String("bkcolor")) {
        return setColor(m_look.bkColor, value);
    }
    if (name == QLatin1String("bordercolor")) {
        return setColor(m_look.borderColor, value);
    }
    if (name == QLatin1String("bordersize")) {
        return setInt(m_look.borderSize, value);
    }
    if (name == QLatin1String("borderround")) {
        return setInt(m_look.borderRound, value);
    }
    // Success means parseImageSpec left `problem` empty. The returned spec is stored even when a
    // problem was reported.
    if (name == QLatin1String("bkimage")) {
        QString problem;
        m_look.bkImage = parseImageSpec(value, &problem);
        return problem.isEmpty();
    }
    // The minimum is -1, so "-1" can restore the default font.
    if (name == QLatin1String("font")) {
        return setInt(m_look.font, value, -1);
    }
    // Both names share one parser. The words decide which axis changes, so either attribute may
    // carry horizontal or vertical words.
    if (name == QLatin1String("align") || name == QLatin1String("valign")) {
        const std::optional<Qt::Alignment> alignment = parseAlignment(value, m_look.align);
        if (!alignment) {
            return false;
        }
        m_look.align = *alignment;
        return true;
    }
    if (name == QLatin1String("textpadding")) {
        const std::optional<QMargins> margins = parseMargins(value);
        if (!margins) {
            return false;
        }
        m_look.textPadding = *margins;
        return true;
    }
    if (name == QLatin1String("wordwrap") || name == QLatin1String("multiline")) {
        return setFlag(m_look.wrap, value);
    }
    if (name == QLatin1String("endellipsis")) {
        return setFlag(m_look.ellipsis, value);
    }
    if (name == QLatin1String("markup")) {
        return setFlag(m_look.markup, value);
    }
    return false;
}

void Control::applyText(const QString& text)
{
    m_look.text = text;
    lookChanged();
}

void Control::lookChanged()
{
    m_widget.update();
}

// `text` is captured by value, so a queued call holds its own copy of the string.
void Control::setText(const QString& text)
{
    runOnGuiThread(m_widget, [this, text] { applyText(text); });
}

void Control::setTextColor(const QColor& color)
{
    runOnGuiThread(m_widget, [this, color] {
        m_look.textColor = color;
        lookChanged();
    });
}

void Control::setBkColor(const QColor& color)
{
    runOnGuiThread(m_widget, [this, color] {
        m_look.bkColor = color;
        lookChanged();
    });
}

void Control::setBkImage(const QString& imageSpec)
{
    runOnGuiThread(m_widget, [this, imageSpec] {
        m_look.bkImage = parseImageSpec(imageSpec);
        lookChanged();
    });
}

void Control::setVisible(bool visible)
{
    runOnGuiThread(m_widget, [this, visible] { changeVisibility(visible); });
}

// Returns early only when both the stored flag and the widget's hidden state already match, so a
// widget whose Qt state differs from m_visible is still corrected. Under a container, the
// container decides the actual showing (a tab layout may keep an unselected page hidden) and
// places its children again. Without one, the widget is shown or hidden directly.
void Control::changeVisibility(bool visible)
{
    if (m_visible == visible && m_widget.isHidden() == !visible) {
        return;
    }
    m_visible = visible;
    if (ContainerUI* container = parentContainer()) {
        container->childVisibilityChanged(*this);
    } else {
        m_widget.setVisible(visible);
    }
}

void Control::setEnabled(bool enabled)
{
    runOnGuiThread(m_widget, [this, enabled] {
        m_widget.setEnabled(enabled);
        lookChanged();
    });
}

void Control::setTag(quintptr tag)
{
    runOnGuiThread(m_widget, [this, tag] { m_tag = tag; });
}

void Control::setToolTip(const QString& text)
{
    runOnGuiThread(m_widget, [this, text] { m_widget.setToolTip(text); });
}

// One QTimer per id, made on first use as a child of the widget so it is deleted with the widget.
// Later calls for the same id restart it with the new interval. A negative interval is raised to
// 0.
void Control::startTimer(int id, int milliseconds)
{
    runOnGuiThread(m_widget, [this, id, milliseconds] {
        QTimer*& timer = m_timers[id];
        if (timer == nullptr) {
            timer = new QTimer(&m_widget);
            QObject::connect(timer, &QTimer::timeout, &m_widget, [this, id] { notify(events::timer, id); });
        }
        timer->start(std::max(0, milliseconds));
    });
}

// Stopping an id that was never started does nothing. A stopped timer object is kept for a later
// startTimer.
void Control::stopTimer(int id)
{
    runOnGuiThread(m_widget, [this, id] {
        if (const auto found = m_timers.find(id); found != m_timers.end()) {
            found->second->stop();
        }
    });
}

// Delivered synchronously to the nearest widget, this one included, that is a NotificationSink,
// and to that one only. When no widget up the chain is a sink, the notification is dropped.
void Control::notify(const QString& event, qint64 wParam, qint64 lParam, void* item)
{
    const Notification notification {event, name(), this, wParam, lParam, item};
    for (QWidget* widget = &m_widget; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* sink = dynamic_cast<NotificationSink*>(widget)) {
            sink->deliver(notification);
            return;
        }
    }
}

// Only the direct parent widget is checked. A control whose parent is a plain widget has no
// container.
ContainerUI* Control::parentContainer() const
{
    return dynamic_cast<ContainerUI*>(m_widget.parentWidget());
}

namespace {

// Depth first through the widget tree; Qt's own helper widgets (scroll areas, viewports) are
// walked through, so controls below them are found too. Separate windows are not entered.
Control* findBelow(QWidget& parent, const QString& name)
{
    // Children are visited in QObject child order, so the first match in that order wins.
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow()) {
            continue;
        }
        if (Control* control = Control::of(widget); control != nullptr && control->name() == name) {
            return control;
        }
        if (Control* found = findBelow(*widget, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

// The control itself is checked before its subtree.
Control* Control::findControl(const QString& name)
{
    if (this->name() == name) {
        return this;
    }
    return findBelow(m_widget, name);
}

} // namespace lumidex::toolkit
