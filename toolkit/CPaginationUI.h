// "Pagination": a row of page buttons ("‹", page numbers, "›") for long lists that are shown a
// page at a time. Choosing a page sends "itemselect" with wParam the new page (0-based) and
// lParam the old one. pagecount and currentpage in the layout; setters safe from any thread.
#pragma once

#include "toolkit/ControlWidget.h"

namespace lumidex::toolkit {

class CPaginationUI : public ControlWidget
{
public:
    explicit CPaginationUI(QWidget* parent = nullptr);

    bool applyAttribute(const QString& name, const QString& value) override;
    bool blocksCaptionDrag() const override { return true; }

    void setPageCount(int count);
    void setCurrentPage(int page);
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_current; }

    // Chooses a page as a click would; a page out of range or the current one changes nothing.
    void choosePage(int page);

    // The buttons on view: page index (-1 for "‹", -2 for "›", -3 for a gap) and rectangle.
    std::vector<std::pair<int, QRect>> buttons() const;

protected:
    void paintContent(QPainter& painter) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_pageCount = 1;
    int m_current = 0;
};

} // namespace lumidex::toolkit
