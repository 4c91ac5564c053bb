// The page switcher.
#include "toolkit/CPaginationUI.h"

#include "toolkit/AttributeValues.h"
#include "toolkit/GuiThread.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumidex::toolkit {

namespace {
constexpr int buttonSize = 26;
constexpr int gap = 4;
constexpr int previousButton = -1;
constexpr int nextButton = -2;
constexpr int ellipsisGap = -3;
} // namespace

CPaginationUI::CPaginationUI(QWidget* parent)
    : ControlWidget(parent)
{
    look().align = Qt::AlignCenter;
}

bool CPaginationUI::applyAttribute(const QString& name, const QString& value)
{
    if (name == QLatin1String("pagecount") || name == QLatin1String("currentpage")) {
        const std::optional<int> number = parseInt(value);
        if (!number || *number < 0) {
            return false;
        }
        if (name == QLatin1String("pagecount")) {
            m_pageCount = std::max(1, *number);
        } else {
            m_current = *number;
        }
        m_current = std::min(m_current, m_pageCount - 1);
        return true;
    }
    return ControlWidget::applyAttribute(name, value);
}

void CPaginationUI::setPageCount(int count)
{
    runOnGuiThread(*this, [this, count] {
        m_pageCount = std::max(1, count);
        m_current = std::min(m_current, m_pageCount - 1);
        update();
    });
}

void CPaginationUI::setCurrentPage(int page)
{
    runOnGuiThread(*this, [this, page] {
        m_current = std::clamp(page, 0, m_pageCount - 1);
        update();
    });
}

void CPaginationUI::choosePage(int page)
{
    if (page < 0 || page >= m_pageCount || page == m_current || !isEnabled()) {
        return;
    }
    const int previous = m_current;
    m_current = page;
    update();
    notify(events::itemSelect, page, previous);
}

std::vector<std::pair<int, QRect>> CPaginationUI::buttons() const
{
    // First, last, and the pages next to the current one; gaps stand for the rest.
    std::vector<int> pages;
    for (int page = 0; page < m_pageCount; ++page) {
        if (page == 0 || page == m_pageCount - 1 || std::abs(page - m_current) <= 1) {
            if (!pages.empty() && pages.back() >= 0 && page - pages.back() > 1) {
                pages.push_back(ellipsisGap);
            }
            pages.push_back(page);
        }
    }
    pages.insert(pages.begin(), previousButton);
    pages.push_back(nextButton);
    const int total = static_cast<int>(pages.size()) * (buttonSize + gap) - gap;
    int x = (width() - total) / 2;
    const int y = (height() - buttonSize) / 2;
    std::vector<std::pair<int, QRect>> placed;
    for (int page : pages) {
        placed.emplace_back(page, QRect(x, y, buttonSize, buttonSize));
        x += buttonSize + gap;
    }
    return placed;
}

void CPaginationUI::paintContent(QPainter& painter)
{
    TextStyle style = textStyle();
    style.align = Qt::AlignCenter;
    for (const auto& [page, box] : buttons()) {
        const bool current = page == m_current;
        const bool dimmed = (page == previousButton && m_current == 0) ||
            (page == nextButton && m_current == m_pageCount - 1) || !isEnabled();
        if (page != ellipsisGap) {
            QPainterPath path;
            path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            painter.fillPath(path, current ? QColor(0x3C, 0x98, 0xF3) : QColor(Qt::white));
            if (!current) {
                painter.setPen(QColor(0xD5, 0xDB, 0xE3));
                painter.drawPath(path);
            }
        }
        style.color = current ? QColor(Qt::white) : (dimmed ? look().disabledTextColor : look().textColor);
        QString label;
        if (page == previousButton) {
            label = QStringLiteral("\u2039");
        } else if (page == nextButton) {
            label = QStringLiteral("\u203A");
        } else if (page == ellipsisGap) {
            label = QStringLiteral("\u2026");
        } else {
            label = QString::number(page + 1);
        }
        drawMarkupText(painter, box, label, style, resources().fonts);
    }
}

void CPaginationUI::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CPaginationUI::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    for (const auto& [page, box] : buttons()) {
        if (!box.contains(event->position().toPoint())) {
            continue;
        }
        if (page == previousButton) {
            choosePage(m_current - 1);
        } else if (page == nextButton) {
            choosePage(m_current + 1);
        } else {
            choosePage(page);
        }
        return;
    }
}

} // namespace lumidex::toolkit
