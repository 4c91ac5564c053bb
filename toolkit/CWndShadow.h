// The soft drop shadow around a frameless window: a separate see-through window that stays
// behind it and follows it as it moves, resizes, shows and hides. The shadow is strongest
// (darkness, 0..255) at the window's edge and fades out over `size` pixels; sharpness (1..20)
// makes the fade steeper. Where the platform cannot show see-through windows, or cannot place
// them, it does nothing.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <tuple>

namespace lumidex::toolkit {

class CWndShadow : public QWidget
{
public:
    CWndShadow();

    void setSize(int size);
    void setPosition(int xOffset, int yOffset);
    void setDarkness(int darkness);
    void setSharpness(int sharpness);
    void setColor(const QColor& color);

    int size() const { return m_size; }
    QPoint offset() const { return m_offset; }
    int darkness() const { return m_darkness; }
    int sharpness() const { return m_sharpness; }
    QColor color() const { return m_color; }

    // Starts following `parent`.
    void create(QWidget& parent);

    // Where the shadow window goes for the parent's geometry.
    QRect shadowGeometry(const QRect& parentGeometry) const;

    // The shadow for a window of `windowSize` with corners of `cornerRadius`, as an image of
    // the shadow window's size (the window itself sits at size() - offset inside it).
    QImage render(const QSize& windowSize, int cornerRadius) const;

    // False on platforms without see-through windows or where windows cannot be placed; the
    // shadow then stays hidden.
    static bool isSupported();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_parent;
    int m_size = 0;
    QPoint m_offset;
    int m_darkness = 150;
    int m_sharpness = 5;
    QColor m_color = Qt::black;
    int m_cornerRadius = 0;
    QImage m_rendered; // the last rendering, redone when the size or a setting changes
    std::tuple<int, int, int, QRgb> m_renderedWith;
};

} // namespace lumidex::toolkit
