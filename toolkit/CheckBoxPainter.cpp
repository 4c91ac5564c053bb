// Drawing of row check boxes.
#include "toolkit/CheckBoxPainter.h"

#include <QPainterPath>

namespace lumidex::toolkit {

QRect checkBoxRectIn(const QRect& area)
{
    return QRect(area.left() + (area.width() - checkBoxSize) / 2,
                 area.top() + (area.height() - checkBoxSize) / 2, checkBoxSize, checkBoxSize);
}

void paintCheckBox(QPainter& painter, const QRect& area, CheckState state, bool enabled)
{
    const QRectF box = QRectF(checkBoxRectIn(area)).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor accent = enabled ? QColor(0x3C, 0x98, 0xF3) : QColor(0xB8, 0xC2, 0xCE);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (state == CheckState::Unchecked) {
        painter.setPen(QPen(enabled ? QColor(0xA9, 0xB4, 0xC2) : QColor(0xD5, 0xDB, 0xE3), 1));
        painter.setBrush(enabled ? QColor(Qt::white) : QColor(0xF2, 0xF4, 0xF7));
        painter.drawRoundedRect(box, 3, 3);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(box, 3, 3);
        QPen mark(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(mark);
        const QPointF origin = box.topLeft();
        if (state == CheckState::Checked) {
            QPainterPath tick;
            tick.moveTo(origin + QPointF(3.8, 8.2));
            tick.lineTo(origin + QPointF(6.6, 11.0));
            tick.lineTo(origin + QPointF(11.8, 5.2));
            painter.drawPath(tick);
        } else {
            painter.drawLine(origin + QPointF(4.0, 7.5), origin + QPointF(11.0, 7.5));
        }
    }
    painter.restore();
}

} // namespace lumidex::toolkit
