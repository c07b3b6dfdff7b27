// The data grid's layout: row-detail panel, frozen columns, spans, row height and background.
#include "DataGridLayout.h"

#include "DataGrid.h"
#include "DetailSplitter.h"
#include "FooterBar.h"
#include "GridView.h"

#include <QHeaderView>
#include <QScrollBar>

namespace ui {

void DataGridLayout::setDetailPanel(QWidget* content, int height)
{
    // The old panel is removed with deleteLater, so it is destroyed once control returns to the
    // event loop rather than during this call.
    if (detail_)
        detail_->deleteLater();
    detail_ = content;
    detailHeight_ = height;
    // The panel goes below the rows as the splitter's next widget; stretch factor 0 on index 1
    // keeps extra height on the rows side when the splitter grows.
    grid_.splitter_->addWidget(content);
    grid_.splitter_->setStretchFactor(1, 0);
    content->hide();
}

bool DataGridLayout::showDetail(bool visible)
{
    // isVisibleTo checks the panel's own state relative to the grid, so this works while the grid
    // itself is not shown; no panel, no change of state, or hiding all return false.
    if (!detail_ || detail_->isVisibleTo(&grid_) == visible)
        return false;
    detail_->setVisible(visible);
    if (visible)
        fitDetail();
    return visible;
}

void DataGridLayout::keepDetailHeight()
{
    // Only while the panel is open: sizes().value(1) is the panel's current height, and it becomes
    // the height fitDetail aims for from now on.
    if (detailVisible())
        detailHeight_ = grid_.splitter_->sizes().value(1);
}

int DataGridLayout::rowsMinimumHeight() const
{
    const int titles = grid_.view_->horizontalHeader()->sizeHint().height();
    const int rows = 2 * grid_.view_->verticalHeader()->defaultSectionSize();
    const int bar = grid_.view_->horizontalScrollBar()->sizeHint().height();
    const int footer = grid_.footer_->isHidden() ? 0 : grid_.footer_->sizeHint().height();
    // Example: titles 24, two rows of 20, scroll bar 16, no footer and a frame of 1 give 24 + 40 +
    // 16 + 0 + 2 = 82.
    return titles + rows + bar + footer + 2 * grid_.view_->frameWidth();
}

void DataGridLayout::fitDetail()
{
    if (!detailVisible())
        return;
    const int room = grid_.splitter_->height() - grid_.splitter_->handleWidth();
    // A splitter with no height yet is left as it is.
    if (room <= 0)
        return;
    const int least = qMin(detailHeight_, detail_->minimumSizeHint().height());
    // The panel gets its stored height while the rows keep their minimum, else what is left, but
    // never less than its size hint (or the stored height if that is smaller). Example: room 200,
    // stored 150, rows minimum 82, hint 60 give max(60, min(150, 118)) = 118; room 100 gives 60.
    // detailHeight_ is kept, so the panel grows back.
    const int height = qMax(least, qMin(detailHeight_, room - rowsMinimumHeight()));
    grid_.splitter_->setSizes({room - height, height});
}

bool DataGridLayout::detailVisible() const
{
    return detail_ && detail_->isVisibleTo(&grid_);
}

int DataGridLayout::frozenWidth() const
{
    const QHeaderView* h = grid_.view_->horizontalHeader();
    int width = 0;
    // The first frozen_ visual positions count as frozen even when hidden; only the visible ones
    // add width.
    for (int v = 0; v < qMin(grid_.frozen_, h->count()); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            width += h->sectionSize(logical);
    }
    return width;
}

void DataGridLayout::syncFrozen()
{
    QHeaderView* mh = grid_.view_->horizontalHeader();
    QHeaderView* fh = grid_.frozenView_->horizontalHeader();
    grid_.syncing_ = true;
    // Walking visual positions from the left, each move puts the needed section at v without
    // disturbing the positions already matched; e.g. main order 2,0,1 against frozen 0,1,2 needs
    // one move of section 2 to position 0.
    for (int v = 0; v < mh->count(); ++v) {
        const int logical = mh->logicalIndex(v);
        const int fv = fh->visualIndex(logical);
        if (fv != v && fv >= 0)
            fh->moveSection(fv, v);
    }
    for (int logical = 0; logical < mh->count(); ++logical) {
        fh->resizeSection(logical, mh->sectionSize(logical));
        // A column shows in the frozen view only when it is among the main view's first frozen_
        // visual positions and visible there, so the overlay shows the frozen part and nothing
        // more.
        const bool frozen = mh->visualIndex(logical) < grid_.frozen_ && !mh->isSectionHidden(logical);
        grid_.frozenView_->setColumnHidden(logical, !frozen);
    }
    grid_.syncing_ = false;
    // Equal row heights keep the frozen rows in line with the rows they cover.
    grid_.frozenView_->verticalHeader()->setDefaultSectionSize(grid_.view_->verticalHeader()->defaultSectionSize());
    // Also without rows: the frozen titles stay put while the others scroll.
    grid_.frozenView_->setVisible(grid_.frozen_ > 0 && frozenWidth() > 0);
    updateFrozenGeometry();
}

int DataGridLayout::viewOrigin() const
{
    const QHeaderView* indicator = grid_.view_->verticalHeader();
    return grid_.view_->frameWidth() + (indicator->isVisible() ? indicator->width() : 0);
}

bool DataGridLayout::frozenShown() const { return !grid_.frozenView_->isHidden(); }

void DataGridLayout::updateFrozenGeometry()
{
    // Without rows the frozen part is its titles only: the empty text below stays in view.
    const int titles = grid_.view_->horizontalHeader()->height();
    // The overlay starts right of the row indicator at the top of the frame and is exactly as wide
    // as the frozen columns.
    grid_.frozenView_->setGeometry(viewOrigin(), grid_.view_->frameWidth(), frozenWidth(),
                                   grid_.model_->rowCount() > 0 ? grid_.view_->viewport()->height() + titles : titles);
    grid_.frozenView_->horizontalHeader()->setFixedHeight(titles);
}

void DataGridLayout::applyBackground()
{
    // The viewports' own fill is the empty area below the last row and right of the last
    // column: the grid's colour, as the rows.
    for (QTableView* v : {static_cast<QTableView*>(grid_.view_), static_cast<QTableView*>(grid_.frozenView_)}) {
        if (!grid_.background_.isValid()) {
            v->viewport()->setPalette(QPalette());   // the view's own, as it changes
            continue;
        }
        QPalette pal = v->viewport()->palette();
        pal.setColor(QPalette::Base, grid_.background_);
        v->viewport()->setPalette(pal);
    }
}

void DataGridLayout::applySpans()
{
    // Spans are set per row and the group rows may now be other rows, so the old ones go first.
    grid_.view_->clearSpans();
    grid_.frozenView_->clearSpans();
    // Without grouping there are no group rows; with one column a span over all columns would be a
    // single cell.
    if (grid_.model_->grouping().isEmpty() || grid_.columnCount() < 2)
        return;
    // A group row is one cell over all columns (with the columns in their original order).
    for (int row = 0; row < grid_.model_->rowCount(); ++row)
        if (grid_.model_->rowKind(row) == RowKind::GroupHeader) {
            grid_.view_->setSpan(row, 0, 1, grid_.columnCount());
            grid_.frozenView_->setSpan(row, 0, 1, grid_.columnCount());
        }
}

void DataGridLayout::updateFooter()
{
    grid_.footer_->update();
}

void DataGridLayout::applyRowHeight()
{
    // One text line plus 6 pixels, e.g. 16 + 6 = 22, set on both views so their rows line up.
    const int h = grid_.fontMetrics().height() + 6;
    grid_.view_->verticalHeader()->setDefaultSectionSize(h);
    grid_.frozenView_->verticalHeader()->setDefaultSectionSize(h);
}

} // namespace ui
