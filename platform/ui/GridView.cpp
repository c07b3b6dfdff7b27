// A table view of the data grid: its scrolling part or the frozen columns over it.
#include "GridView.h"

#include "DataGrid.h"
#include "DataGridLayout.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace ui {

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (frozen_ || !index.isValid() || grid_->frozen_ <= 0)
        return;
    // A scrolling column must not end up under the frozen ones.
    if (horizontalHeader()->visualIndex(index.column()) >= grid_->frozen_) {
        const int pos = columnViewportPosition(index.column());
        const int fw = grid_->layout_->frozenWidth();
        if (pos < fw)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + pos - fw);
    }
}

void GridView::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    if (frozen_ || !model() || model()->rowCount() > 0 || grid_->emptyText_.isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Text));
    const QRect r = viewport()->rect().adjusted(4, 8, -4, -4);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, grid_->emptyText_);
}

void GridView::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    if (!frozen_)
        grid_->layout_->updateFrozenGeometry();
}

void GridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (!frozen_ && dx != 0)
        grid_->layout_->updateFooter();
}

} // namespace ui
