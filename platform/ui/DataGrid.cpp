// The public data grid (DataGrid.h): construction, columns, behaviour, data, the current row; its layout and search delegated.
#include "DataGrid.h"

#include "DataGridLayout.h"
#include "DataGridSearch.h"
#include "DetailSplitter.h"
#include "FooterBar.h"
#include "GridDelegate.h"
#include "GridHeader.h"
#include "GridView.h"
#include "RowIndicator.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

namespace ui {

namespace {

// Width used for a column whose stored width is 0 or less, in setColumns and applyFill.
constexpr int kDefaultColumnWidth = 64;

} // namespace

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent), layout_(std::make_unique<DataGridLayout>(*this))
{
    // The model and delegate exist before buildViews, which attaches both to the views.
    model_ = new GridModel(this);
    delegate_ = new GridDelegate(this);
    auto* body = new QWidget(this);
    buildViews(body);
    buildBody(body);
    // The search object is made once the views exist; its bar goes above the splitter in the
    // layout below.
    search_ = std::make_unique<DataGridSearch>(*this);
    buildSplitter(body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(search_->bar());
    layout->addWidget(splitter_);

    // Connections come last, since their handlers touch the views, footer and layout helper made
    // above.
    connectColumns();
    connectScrolling();
    connectCurrentRow();
    connectModel();
    layout_->applyRowHeight();
    layout_->applyBackground();
}

// The scrolling view with its titles and row indicator, and the frozen view over its left.
void DataGrid::buildViews(QWidget* body)
{
    // The frozen view is a child of the main view so it floats over its left edge; stackUnder
    // below keeps the main viewport beneath it.
    view_ = new GridView(this, false, body);
    view_->setHorizontalHeader(new GridHeader(this, view_));
    view_->setVerticalHeader(new RowIndicator(this, view_));
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    frozenView_ = new GridView(this, true, view_);
    frozenView_->setHorizontalHeader(new GridHeader(this, frozenView_));
    frozenView_->setModel(model_);
    // One selection model for both views, so the current cell and selection are the same in each.
    frozenView_->setSelectionModel(view_->selectionModel());
    frozenView_->setItemDelegate(delegate_);
    // The keyboard stays with the main view.
    frozenView_->setFocusPolicy(Qt::NoFocus);
    frozenView_->verticalHeader()->hide();
    frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setFrameShape(QFrame::NoFrame);
    // Columns are moved only through the main header, whose sectionMoved handler rebuilds the
    // frozen part.
    frozenView_->horizontalHeader()->setSectionsMovable(false);
    frozenView_->hide();
    view_->viewport()->stackUnder(frozenView_);

    // Both views get the same editing, selection and scrolling settings and this grid as event
    // filter, so search keys, title clicks and the popup menu work in either.
    for (QTableView* v : {static_cast<QTableView*>(view_), static_cast<QTableView*>(frozenView_)}) {
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Per item, the vertical scroll value is a row number in both views, which
        // connectScrolling copies between them.
        v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        v->setWordWrap(false);
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->installEventFilter(this);
        connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int logical) { clickTitle(logical, QApplication::keyboardModifiers()); });
        // A scroll area reports the point in its viewport's coordinates.
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) {
            // With no menu set, a request is ignored; setPopupMenu also restores the default
            // policy then.
            if (popup_)
                popup_->popup(v->viewport()->mapToGlobal(p));
        });
    }
    // The row indicator starts hidden; setRowIndicator shows it.
    view_->verticalHeader()->hide();
    // Resize events of the viewport reach eventFilter, which re-fits the fill column.
    view_->viewport()->installEventFilter(this);
}

// The rows above the footer.
void DataGrid::buildBody(QWidget* body)
{
    // Shown only once the model has a footer (setColumns, setFooterText, reload).
    footer_ = new FooterBar(this);
    footer_->hide();
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(view_);
    bodyLayout->addWidget(footer_);
}

// The rows with their footer above, the row-detail panel (once there is one) below.
void DataGrid::buildSplitter(QWidget* body)
{
    splitter_ = new DetailSplitter(this);
    // Dragging the handle can shrink but never hide the rows or the detail panel.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(body);
    splitter_->setStretchFactor(0, 1);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { layout_->keepDetailHeight(); });
}

// The titles: widths kept readable and mirrored into the frozen part, moves followed.
void DataGrid::connectColumns()
{
    QHeaderView* mh = view_->horizontalHeader();
    // Example: a title needs 52 pixels and the user drags the column to 30; it is set back to 52,
    // which re-enters this handler with a size that passes, so this call returns at once.
    connect(mh, &QHeaderView::sectionResized, this, [this, mh](int logical, int, int size) {
        // A hidden section is resized to 0; a shown one keeps its title readable.
        if (!syncing_ && size > 0 && !mh->isSectionHidden(logical) && size < minimumColumnWidth(logical)) {
            mh->resizeSection(logical, minimumColumnWidth(logical));
            return;
        }
        if (!syncing_)
            frozenView_->setColumnWidth(logical, size);
        layout_->updateFrozenGeometry();
        footer_->update();
        // Resizing any column but the fill column re-fits the fill column; its own resize does
        // not, so applyFill cannot loop through this handler.
        if (!syncing_ && !model_->column(logical).fill)
            applyFill();
    });
    connect(mh, &QHeaderView::sectionMoved, this, [this] {
        layout_->syncFrozen();
        layout_->applySpans();
        footer_->update();
    });
    // The inequality ends the echo: the main handler mirrors the width back into the frozen view.
    connect(frozenView_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!syncing_ && view_->columnWidth(logical) != size)
            view_->setColumnWidth(logical, size);
    });
}

// The two views scroll their rows together; the footer follows the columns.
void DataGrid::connectScrolling()
{
    // Connected both ways; setValue with an unchanged value emits nothing, so the pair settles.
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, frozenView_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozenView_->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Footer cells follow column positions, so a horizontal scroll repaints it.
    connect(view_->horizontalScrollBar(), &QAbstractSlider::valueChanged, footer_, qOverload<>(&QWidget::update));
}

// The grid's current row moves the dataset's cursor and is told to the owner.
void DataGrid::connectCurrentRow()
{
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The row indicator marks the current row, so it repaints on every move.
                view_->verticalHeader()->viewport()->update();
                // syncing_ is set when the current cell is set from code to match the dataset;
                // moving the dataset back is not needed then.
                if (syncing_)
                    return;
                // A negative position is a group row.
                const int pos = model_->positionOfRow(current.row());
                if (pos >= 0 && model_->dataset())
                    model_->dataset()->moveTo(pos);
                if (pos >= 0) {
                    // followCurrentRow emits only when the shown dataset row actually differs.
                    followCurrentRow();
                    return;
                }
                // A group row: no data row is current.
                emit currentRowChanged(pos);
                if (isRowDetailPanelVisible())
                    emit rowDetailPanelShow();
            });
}

void DataGrid::connectModel()
{
    // An edit can change footer totals.
    connect(model_, &GridModel::edited, this, [this](int position, int column) {
        footer_->update();
        emit edited(position, column);
    });
    // A reset rebuilds the rows, so group spans and the frozen part are laid out again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        layout_->applySpans();
        layout_->syncFrozen();
    });
}

DataGrid::~DataGrid()
{
    // The views, their headers, the delegate and the footer call back into the grid (size
    // hints, resizes, signals) while they are hidden and deleted. ~QWidget would do that only
    // after this object stopped being a DataGrid: take them down while it still is one, with
    // their signals to the grid and the grid's event filters already cut, since the parts
    // they name go one by one.
    for (QObject* part : findChildren<QObject*>()) {
        // Every descendant loses its connections to the grid and its event filter before anything
        // is deleted.
        QObject::disconnect(part, nullptr, this, nullptr);
        part->removeEventFilter(this);
    }
    // The splitter holds the body with both views and the footer; the search bar sits beside it in
    // the grid's layout, so it is deleted separately.
    delete splitter_;
    delete search_->bar();
}

void DataGrid::setDataset(db::Dataset* dataset)
{
    model_->setDataset(dataset);
    reload();
}

db::Dataset* DataGrid::dataset() const
{
    return model_->dataset();
}

void DataGrid::setColumns(std::vector<GridColumn> columns)
{
    model_->setColumns(std::move(columns));
    // Each width is the largest of the stored or default width, the title's minimum and the fit
    // width: stored 0, title 70, fit 50 gives max(64, 70, 50) = 70. syncing_ keeps the resize
    // handler from correcting or mirroring these.
    syncing_ = true;
    for (int i = 0; i < columnCount(); ++i) {
        const GridColumn& c = model_->column(i);
        view_->setColumnWidth(i, std::max({c.width > 0 ? c.width : kDefaultColumnWidth, minimumColumnWidth(i), fitWidth(i)}));
        view_->setColumnHidden(i, !c.visible);
    }
    syncing_ = false;
    // Header size hints are recomputed for the new column set.
    view_->horizontalHeader()->updateGeometry();
    frozenView_->horizontalHeader()->updateGeometry();
    footer_->setVisible(model_->hasFooter());
    layout_->syncFrozen();
    reload();
}

int DataGrid::columnCount() const { return model_->columnCount(); }

const GridColumn& DataGrid::column(int index) const { return model_->column(index); }

int DataGrid::columnOfField(const QString& field) const { return model_->columnOfField(field); }

int DataGrid::visualColumn(int column) const { return view_->horizontalHeader()->visualIndex(column); }

int DataGrid::columnAtVisual(int visual) const { return view_->horizontalHeader()->logicalIndex(visual); }

void DataGrid::moveColumn(int fromVisual, int toVisual)
{
    view_->horizontalHeader()->moveSection(fromVisual, toVisual);
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= columnCount())
        return;
    // Kept in the column description too, not only in the view.
    model_->column(column).visible = visible;
    view_->setColumnHidden(column, !visible);
    layout_->syncFrozen();
    applyFill();
    footer_->update();
}

bool DataGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && !view_->isColumnHidden(column);
}

void DataGrid::setColumnWidth(int column, int width)
{
    // Stored in the model as well, where applyFill and fullWidth read it.
    width = qMax(width, minimumColumnWidth(column));
    model_->column(column).width = width;
    view_->setColumnWidth(column, width);
}

int DataGrid::columnWidth(int column) const { return view_->columnWidth(column); }

int DataGrid::minimumColumnWidth(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    const QHeaderView* h = view_->horizontalHeader();
    const QString& title = model_->column(column).title;
    // A title "Group|Name" shows "Name"; section(u'|', 1) takes only the text between the first
    // and second bar.
    const QString shown = title.contains(u'|') ? title.section(u'|', 1) : title;
    // Rounded up: elidedText() cuts a text whose fractional width exceeds the room by a hair.
    return qCeil(QFontMetricsF(h->font()).horizontalAdvance(shown)) + 2 * detail::titleMargin(h);
}

int DataGrid::cellWidthFor(const QString& text) const
{
    // The delegate draws the text inside the focus frame's margin and one more pixel on
    // each side; the grid line takes the cell's last pixel.
    const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
    // Example: text 40.3 pixels wide rounds to 41; with a margin of 2 on each side and a grid
    // line, 41 + 4 + 1 = 46.
    return qCeil(QFontMetricsF(view_->font()).horizontalAdvance(text)) + 2 * margin + (view_->showGrid() ? 1 : 0);
}

int DataGrid::fitWidth(int column) const
{
    // The widest of the column's sample texts; 0 when it has none.
    int width = 0;
    if (column >= 0 && column < columnCount())
        for (const QString& text : model_->column(column).fitTexts)
            width = qMax(width, cellWidthFor(text));
    return width;
}

void DataGrid::applyContentWidths()
{
    const db::Dataset* ds = model_->dataset();
    if (!ds)
        return;
    for (int column = 0; column < columnCount(); ++column) {
        // Columns with no cap, hidden ones, and ones already at their cap are skipped.
        const int most = model_->column(column).fitContentMax;
        if (most <= 0 || view_->isColumnHidden(column) || view_->columnWidth(column) >= most)
            continue;
        int width = view_->columnWidth(column);
        // Only data rows are measured, each capped, and the scan stops once the cap is reached.
        for (int row = 0; row < model_->rowCount() && width < most; ++row)
            if (model_->rowKind(row) == RowKind::Data)
                width = qMax(width, qMin(most, cellWidthFor(model_->cellText(row, column))));
        // Columns only grow here, never shrink.
        if (width > view_->columnWidth(column))
            view_->setColumnWidth(column, width);
    }
}

void DataGrid::applyFill()
{
    // Only the first visible fill column in visual order gets the spare room; any later fill
    // column counts among the others.
    int fill = -1;
    int others = 0;
    for (int column : visibleColumns()) {
        if (fill < 0 && model_->column(column).fill)
            fill = column;
        else
            others += view_->columnWidth(column);
    }
    if (fill < 0)
        return;
    const GridColumn& c = model_->column(fill);
    const int least = std::max({c.width > 0 ? c.width : kDefaultColumnWidth, minimumColumnWidth(fill), fitWidth(fill)});
    // Example: viewport 600, other columns 450, least 64 gives 150; with others at 580 it stays at
    // 64.
    const int width = qMax(least, view_->viewport()->width() - others);
    // Setting only on a change avoids a resize signal and its handler for nothing.
    if (view_->columnWidth(fill) != width)
        view_->setColumnWidth(fill, width);
}

int DataGrid::fullWidth() const
{
    // Frame on both sides, the vertical scroll bar and the row indicator when shown. The fill
    // column counts its own width, at least its title's, not its current stretched width, so the
    // result does not depend on the present viewport.
    int width = 2 * view_->frameWidth() + view_->verticalScrollBar()->sizeHint().width()
              + (view_->verticalHeader()->isHidden() ? 0 : view_->verticalHeader()->sizeHint().width());
    for (int column : visibleColumns())
        width += model_->column(column).fill ? qMax(minimumColumnWidth(column), model_->column(column).width)
                                             : view_->columnWidth(column);
    return width;
}

void DataGrid::applyMinimumWidths()
{
    for (int i = 0; i < columnCount(); ++i) {
        // Run after a font change, when titles and sample texts change width.
        const int needed = qMax(minimumColumnWidth(i), fitWidth(i));
        if (view_->columnWidth(i) < needed)
            view_->setColumnWidth(i, needed);
    }
}

std::vector<int> DataGrid::visibleColumns() const
{
    std::vector<int> out;
    const QHeaderView* h = view_->horizontalHeader();
    // Visual order, giving logical indices.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out.push_back(logical);
    }
    return out;
}

void DataGrid::setReadOnly(bool readOnly) { model_->setReadOnly(readOnly); }

void DataGrid::setFieldReadOnly(const QString& field, bool readOnly) { model_->setFieldReadOnly(field, readOnly); }

void DataGrid::setFrozenColumns(int count)
{
    // A negative count means none frozen.
    frozen_ = qMax(0, count);
    layout_->syncFrozen();
}

void DataGrid::setRowSelect(bool wholeRow)
{
    rowSelect_ = wholeRow;
    for (QTableView* v : {static_cast<QTableView*>(view_), static_cast<QTableView*>(frozenView_)}) {
        v->setSelectionBehavior(wholeRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        QPalette pal = v->palette();
        if (wholeRow) {
            // With whole-row selection, the inactive highlight takes the active one, so the chosen
            // row stays marked when the grid loses focus.
            pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
            pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         pal.color(QPalette::Active, QPalette::HighlightedText));
        }
        v->setPalette(pal);
    }
}

void DataGrid::setRowIndicator(bool shown)
{
    view_->verticalHeader()->setVisible(shown);
    layout_->updateFrozenGeometry();
}

void DataGrid::setColumnsMovable(bool movable) { view_->horizontalHeader()->setSectionsMovable(movable); }

void DataGrid::setColumnsResizable(bool resizable)
{
    // Both headers, so a frozen column cannot be resized when the others cannot.
    const auto mode = resizable ? QHeaderView::Interactive : QHeaderView::Fixed;
    view_->horizontalHeader()->setSectionResizeMode(mode);
    frozenView_->horizontalHeader()->setSectionResizeMode(mode);
}

void DataGrid::setSortMarking(bool enabled, bool multiColumn)
{
    sortMarking_ = enabled;
    multiSort_ = multiColumn;
}

void DataGrid::setEmptyText(const QString& text)
{
    emptyText_ = text;
    view_->viewport()->update();
}

void DataGrid::setRowColors(const QColor& background, const QColor& even, const QColor& odd)
{
    background_ = background;
    even_ = even;
    odd_ = odd;
    layout_->applyBackground();
    view_->viewport()->update();
    frozenView_->viewport()->update();
}

void DataGrid::setCellParamsHandler(CellParamsHandler handler)
{
    cellParams_ = std::move(handler);
}

CellStyle DataGrid::cellStyle(int row, int column, bool selected) const
{
    CellStyle st;
    st.font = view_->font();
    st.text = view_->palette().color(QPalette::Text);
    // The set background wins over the palette; alternating colors below apply only when both are
    // valid.
    st.background = background_.isValid() ? background_ : view_->palette().color(QPalette::Base);
    const RowKind kind = model_->rowKind(row);
    if (kind == RowKind::Data) {
        if (even_.isValid() && odd_.isValid())
            st.background = row % 2 == 0 ? even_ : odd_;
    } else {
        st.background = groupColor_.isValid() ? groupColor_ : st.background;
        st.font.setBold(groupBold_);
    }
    // The handler runs last and may override any field; group rows pass a negative position.
    if (cellParams_)
        cellParams_(CellInfo{row, model_->positionOfRow(row), column, kind, selected}, st);
    return st;
}

void DataGrid::setGrouping(const QStringList& fields, const QColor& groupColor, bool bold)
{
    groupColor_ = groupColor;
    groupBold_ = bold;
    model_->setGrouping(fields);
    reload();
}

void DataGrid::expandAllGroups()
{
    model_->setAllGroupsExpanded(true);
    reload();
}

void DataGrid::collapseAllGroups()
{
    model_->setAllGroupsExpanded(false);
    reload();
}

void DataGrid::setFooterText(int column, const QString& text)
{
    model_->setFooterText(column, text);
    footer_->setVisible(model_->hasFooter());
    footer_->update();
}

QString DataGrid::footerText(int column) const { return model_->footerText(column); }

QRect DataGrid::footerCellRect(int column) const
{
    if (!isColumnVisible(column))
        return {};
    // A column drawn in the frozen view takes its position from that view.
    const bool frozen = layout_->frozenShown() && visualColumn(column) < frozen_;
    const int x = layout_->viewOrigin()
        + (frozen ? frozenView_->columnViewportPosition(column) : view_->columnViewportPosition(column));
    // One pixel inside the footer's top and bottom, mapped into the grid's coordinates.
    return QRect(footer_->mapTo(this, QPoint(x, 1)), QSize(view_->columnWidth(column), footer_->height() - 2));
}

void DataGrid::setPopupMenu(QMenu* menu)
{
    popup_ = menu;
    for (QTableView* v : {static_cast<QTableView*>(view_), static_cast<QTableView*>(frozenView_)})
        v->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

void DataGrid::setSumKeyFields(const QStringList& fields)
{
    model_->setSumKeyFields(fields);
    layout_->updateFooter();
}

void DataGrid::setPostHandler(GridModel::PostHandler handler)
{
    model_->setPostHandler(std::move(handler));
}

void DataGrid::reload()
{
    // Inside beginUpdate/endUpdate nothing reloads; the last endUpdate reloads once.
    if (updating_ > 0)
        return;
    syncing_ = true;
    // The current column is saved so the current cell keeps it after the rows are rebuilt.
    const int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
    // syncing_ keeps current-cell changes during the reset from moving the dataset.
    model_->reload();
    syncing_ = false;
    applyContentWidths();
    applyFill();
    syncToDataset();
    if (column >= 0 && view_->currentIndex().isValid() && view_->currentIndex().column() != column)
        view_->setCurrentIndex(model_->index(view_->currentIndex().row(), column));
    footer_->setVisible(model_->hasFooter());
    footer_->update();
    view_->viewport()->update();
}

void DataGrid::syncToDataset()
{
    db::Dataset* ds = model_->dataset();
    if (!ds || updating_ > 0)
        return;
    // When the dataset's record has no grid row, only the change check in followCurrentRow runs.
    const int row = model_->rowOfPosition(ds->recNo());
    if (row < 0) {
        followCurrentRow();
        return;
    }
    int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
    if (column < 0) {
        const std::vector<int> cols = visibleColumns();
        column = cols.empty() ? 0 : cols.front();
    }
    // syncing_ keeps this move, made to match the dataset, from moving the dataset again.
    syncing_ = true;
    view_->setCurrentIndex(model_->index(row, column));
    syncing_ = false;
    view_->scrollTo(model_->index(row, column));
    followCurrentRow();
}

void DataGrid::followCurrentRow()
{
    const db::Dataset* ds = model_->dataset();
    const int position = ds && !ds->isEmpty() ? ds->recNo() : -1;
    // A row is told apart by dataset, load id and bookmark, so a new load counts as a change even
    // at the same bookmark.
    const qint64 row = position >= 0 ? ds->bookmark() : -1;
    const quint64 load = ds ? ds->loadId() : 0;
    if (ds == shownDataset_ && load == shownLoad_ && row == shownRow_)
        return;
    const bool hadRow = shownRow_ >= 0;
    shownDataset_ = ds;
    shownLoad_ = load;
    shownRow_ = row;
    // No row before and none now: nothing to tell. Losing the row emits the position -1.
    if (row < 0 && !hadRow)
        return;
    emit currentRowChanged(position);
    if (row >= 0 && isRowDetailPanelVisible())
        emit rowDetailPanelShow();
}

void DataGrid::beginUpdate()
{
    // Calls nest: only the outermost one stops painting.
    if (updating_++ == 0) {
        view_->setUpdatesEnabled(false);
        frozenView_->setUpdatesEnabled(false);
    }
}

void DataGrid::endUpdate()
{
    // An endUpdate with no open beginUpdate is ignored.
    if (updating_ == 0 || --updating_ > 0)
        return;
    view_->setUpdatesEnabled(true);
    frozenView_->setUpdatesEnabled(true);
    reload();
}

int DataGrid::rowCount() const { return model_->rowCount(); }

RowKind DataGrid::rowKind(int row) const { return model_->rowKind(row); }

QString DataGrid::cellText(int row, int column) const { return model_->cellText(row, column); }

QVariant DataGrid::cellValue(int row, int column) const { return model_->cellValue(row, column); }

QVariant DataGrid::value(int position, const QString& field) const
{
    const db::Dataset* ds = model_->dataset();
    // Out-of-range positions and unknown fields give a null value.
    if (!ds || position < 0 || position >= ds->rowCount())
        return {};
    const int fc = ds->fieldIndex(field);
    return fc < 0 ? QVariant() : ds->valueAt(position, fc);
}

int DataGrid::currentRow() const
{
    return view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
}

int DataGrid::currentPosition() const { return model_->positionOfRow(currentRow()); }

void DataGrid::setCurrentPosition(int position)
{
    const int row = model_->rowOfPosition(position);
    if (row < 0)
        return;
    // Keeps the current column; with no current cell, the first visible column, or 0.
    const int column = view_->currentIndex().isValid() ? view_->currentIndex().column()
                                                       : (visibleColumns().empty() ? 0 : visibleColumns().front());
    view_->setCurrentIndex(model_->index(row, column));
}

void DataGrid::setSortMarkers(std::vector<SortMarker> markers)
{
    markers_ = std::move(markers);
    view_->horizontalHeader()->viewport()->update();
    frozenView_->horizontalHeader()->viewport()->update();
}

void DataGrid::clickTitle(int column, Qt::KeyboardModifiers modifiers)
{
    if (!sortMarking_ || column < 0 || column >= columnCount())
        return;
    // Example: markers {A ascending}; a click on A turns it descending, a click on B gives {B
    // ascending}. With multi-sort and Ctrl, an unmarked column is added ascending, then turns
    // descending, then is removed.
    auto it = std::find_if(markers_.begin(), markers_.end(), [column](const SortMarker& m) { return m.column == column; });
    if (multiSort_ && (modifiers & Qt::ControlModifier)) {
        if (it == markers_.end())
            markers_.push_back({column, false});
        else if (!it->descending)
            it->descending = true;
        else
            markers_.erase(it);
    } else if (markers_.size() == 1 && it != markers_.end()) {
        it->descending = !it->descending;
    } else {
        markers_ = {{column, false}};
    }
    view_->horizontalHeader()->viewport()->update();
    frozenView_->horizontalHeader()->viewport()->update();
    emit sortMarkingChanged();
}

QTableView* DataGrid::view() const { return view_; }

QTableView* DataGrid::frozenView() const { return frozenView_; }

void DataGrid::setRowDetailPanel(QWidget* content, int height)
{
    layout_->setDetailPanel(content, height);
}

void DataGrid::setRowDetailPanelVisible(bool visible)
{
    if (layout_->showDetail(visible))
        emit rowDetailPanelShow();
}

bool DataGrid::isRowDetailPanelVisible() const { return layout_->detailVisible(); }

QWidget* DataGrid::rowDetailPanel() const { return layout_->detailPanel(); }

void DataGrid::setSearchPanel(bool shown) { search_->setPanelShown(shown); }

void DataGrid::setSearchText(const QString& text) { search_->setText(text); }

QString DataGrid::searchText() const { return search_->text(); }

void DataGrid::setFindDialog(bool enabled) { search_->setFindDialog(enabled); }

bool DataGrid::findNext(const QString& text, bool fromTop) { return search_->findNext(text, fromTop); }

bool DataGrid::eventFilter(QObject* watched, QEvent* e)
{
    // The fill column follows the viewport's width.
    if (e->type() == QEvent::Resize && watched == view_->viewport())
        applyFill();
    // Key presses in either view go to the search first; a key it uses goes no further.
    if (e->type() == QEvent::KeyPress && search_->keyPress(watched, static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::eventFilter(watched, e);
}

void DataGrid::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Titles and sample texts take new widths with a new font.
    if (e->type() == QEvent::FontChange)
        applyMinimumWidths();
}

void DataGrid::notifyCellClick(const QModelIndex& index)
{
    // Reports both the logical and the visual column, and the dataset position (negative for a
    // group row).
    emit cellClicked(CellClick{index.row(), model_->positionOfRow(index.row()), index.column(),
                               visualColumn(index.column())});
}

} // namespace ui
