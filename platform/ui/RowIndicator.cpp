// The data grid's row indicator: the column left of the rows, marking the current row.
#include "RowIndicator.h"

#include "DataGrid.h"
#include "GridView.h"

#include <QPainter>

namespace ui {

RowIndicator::RowIndicator(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Vertical, parent), grid_(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize RowIndicator::sizeHint() const
{
    // As wide as one text line is high, so the column stays narrow. The height comes from the base
    // header.
    return QSize(fontMetrics().height(), QHeaderView::sizeHint().height());
}

void RowIndicator::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    // Sections are drawn blank: no row numbers, only the mark for the current row.
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    // The current row comes from the grid's view, reached as DataGrid's friend. Other sections, or
    // no current index, get no mark.
    const QModelIndex current = grid_->view_->currentIndex();
    if (!current.isValid() || current.row() != logical)
        return;
    // A small triangle pointing at the row.
    const int h = qMin(rect.width() - 4, rect.height() - 4) / 2;
    const QPoint c = rect.center();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(QPolygon({QPoint(c.x() - h / 2, c.y() - h), QPoint(c.x() - h / 2, c.y() + h),
                                   QPoint(c.x() + h / 2 + 1, c.y())}));
    painter->restore();
}

} // namespace ui
