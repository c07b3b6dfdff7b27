// The data grid's layout: row-detail panel, frozen columns, spans, row height and background.
#include "DataGrid.h"

#include "DataGridParts.h"

#include <QScrollBar>

namespace ui {

void DataGrid::setRowDetailPanel(QWidget* content, int height)
{
    if (detail_)
        detail_->deleteLater();
    detail_ = content;
    detailHeight_ = height;
    splitter_->addWidget(content);
    splitter_->setStretchFactor(1, 0);
    content->hide();
}

void DataGrid::setRowDetailPanelVisible(bool visible)
{
    if (!detail_ || detail_->isVisibleTo(this) == visible)
        return;
    detail_->setVisible(visible);
    if (visible) {
        fitDetail();
        emit rowDetailPanelShow();
    }
}

int DataGrid::rowsMinimumHeight() const
{
    const int titles = view_->horizontalHeader()->sizeHint().height();
    const int rows = 2 * view_->verticalHeader()->defaultSectionSize();
    const int bar = view_->horizontalScrollBar()->sizeHint().height();
    const int footer = footer_->isHidden() ? 0 : footer_->sizeHint().height();
    return titles + rows + bar + footer + 2 * view_->frameWidth();
}

void DataGrid::fitDetail()
{
    if (!isRowDetailPanelVisible())
        return;
    const int room = splitter_->height() - splitter_->handleWidth();
    if (room <= 0)
        return;
    const int least = qMin(detailHeight_, detail_->minimumSizeHint().height());
    const int height = qMax(least, qMin(detailHeight_, room - rowsMinimumHeight()));
    splitter_->setSizes({room - height, height});
}

bool DataGrid::isRowDetailPanelVisible() const
{
    return detail_ && detail_->isVisibleTo(this);
}

int DataGrid::frozenWidth() const
{
    const QHeaderView* h = view_->horizontalHeader();
    int width = 0;
    for (int v = 0; v < qMin(frozen_, h->count()); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            width += h->sectionSize(logical);
    }
    return width;
}

void DataGrid::syncFrozen()
{
    QHeaderView* mh = view_->horizontalHeader();
    QHeaderView* fh = frozenView_->horizontalHeader();
    syncing_ = true;
    for (int v = 0; v < mh->count(); ++v) {
        const int logical = mh->logicalIndex(v);
        const int fv = fh->visualIndex(logical);
        if (fv != v && fv >= 0)
            fh->moveSection(fv, v);
    }
    for (int logical = 0; logical < mh->count(); ++logical) {
        fh->resizeSection(logical, mh->sectionSize(logical));
        const bool frozen = mh->visualIndex(logical) < frozen_ && !mh->isSectionHidden(logical);
        frozenView_->setColumnHidden(logical, !frozen);
    }
    syncing_ = false;
    frozenView_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    // Also without rows: the frozen titles stay put while the others scroll.
    frozenView_->setVisible(frozen_ > 0 && frozenWidth() > 0);
    updateFrozenGeometry();
}

int DataGrid::viewOrigin() const
{
    return view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
}

bool DataGrid::frozenShown() const { return !frozenView_->isHidden(); }

void DataGrid::updateFrozenGeometry()
{
    // Without rows the frozen part is its titles only: the empty text below stays in view.
    const int titles = view_->horizontalHeader()->height();
    frozenView_->setGeometry(viewOrigin(), view_->frameWidth(), frozenWidth(),
                             model_->rowCount() > 0 ? view_->viewport()->height() + titles : titles);
    frozenView_->horizontalHeader()->setFixedHeight(titles);
}

void DataGrid::applyBackground()
{
    // The viewports' own fill is the empty area below the last row and right of the last
    // column: the grid's colour, as the rows.
    for (QTableView* v : {static_cast<QTableView*>(view_), static_cast<QTableView*>(frozenView_)}) {
        if (!background_.isValid()) {
            v->viewport()->setPalette(QPalette());   // the view's own, as it changes
            continue;
        }
        QPalette pal = v->viewport()->palette();
        pal.setColor(QPalette::Base, background_);
        v->viewport()->setPalette(pal);
    }
}

void DataGrid::applySpans()
{
    view_->clearSpans();
    frozenView_->clearSpans();
    if (model_->grouping().isEmpty() || columnCount() < 2)
        return;
    // A group row is one cell over all columns (with the columns in their original order).
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->rowKind(row) == RowKind::GroupHeader) {
            view_->setSpan(row, 0, 1, columnCount());
            frozenView_->setSpan(row, 0, 1, columnCount());
        }
}

void DataGrid::updateFooter()
{
    footer_->update();
}

void DataGrid::applyRowHeight()
{
    const int h = fontMetrics().height() + 6;
    view_->verticalHeader()->setDefaultSectionSize(h);
    frozenView_->verticalHeader()->setDefaultSectionSize(h);
}

} // namespace ui
