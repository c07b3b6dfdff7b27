// The data grid's footer bar: one row of footer texts under the columns.
#include "FooterBar.h"

#include "DataGrid.h"
#include "DataGridLayout.h"
#include "GridView.h"

#include <QPainter>

namespace ui {

// Paints one footer cell per visible column at the grid's footerCellRect for it, so the texts line
// up under the columns. The grid's layout gives the view origin and the width of the frozen part.
FooterBar::FooterBar(DataGrid* grid) : QWidget(grid), grid_(grid)
{
    // Never squeezed away by a low grid: the sums stay in view.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FooterBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    QTableView* v = grid_->view_;
    const int origin = grid_->layout_->viewOrigin();
    const int viewportRight = origin + v->viewport()->width();
    const int frozenRight = origin + (grid_->layout_->frozenShown() ? grid_->layout_->frozenWidth() : 0);
    for (int column : grid_->visibleColumns()) {
        const bool frozen = grid_->layout_->frozenShown() && grid_->visualColumn(column) < grid_->frozen_;
        // The rectangle is given in grid coordinates and is moved into the bar's own.
        const QRect cell = grid_->footerCellRect(column).translated(-mapTo(grid_, QPoint(0, 0)));
        // A scrolled column is cut to the band between the frozen part's right edge and the
        // viewport's, so it never paints over frozen footers or past the view.
        const QRect clip = frozen ? cell : cell.intersected(QRect(frozenRight, 0, viewportRight - frozenRight, height()));
        if (clip.isEmpty())
            continue;
        p.save();
        p.setClipRect(clip);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(3, 0, -3, 0), grid_->model_->footerAlignment(column), grid_->footerText(column));
        p.restore();
    }
}

} // namespace ui
