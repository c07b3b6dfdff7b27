// The data grid's own widgets (DataGridParts.h): views, title header, delegate, footer, splitter.
#include "DataGridParts.h"

#include "DataGridLayout.h"
#include "DataGridSearch.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace ui {

namespace {

// The indent per grouping level in a group row; a left-button release within kExpanderWidth + 4
// pixels of a group cell's left edge toggles the group.
constexpr int kExpanderWidth = 16;

// A filled triangle about 8 pixels wide and 5 high centred in r, pointing up for ascending and
// down for descending.
QPolygon markerArrow(const QRect& r, bool descending)
{
    const int cx = r.center().x();
    const int cy = r.center().y();
    if (descending)
        return QPolygon({QPoint(cx - 4, cy - 2), QPoint(cx + 4, cy - 2), QPoint(cx, cy + 3)});
    return QPolygon({QPoint(cx - 4, cy + 2), QPoint(cx + 4, cy + 2), QPoint(cx, cy - 3)});
}

} // namespace

int detail::titleMargin(const QWidget* header)
{
    return qMax(3, header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header));
}

// ---- GridView: a table view of the grid (main or frozen part) ----

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // The frozen view, an invalid index and a grid without frozen columns keep the base scrolling
    // only.
    if (frozen_ || !index.isValid() || grid_->frozen_ <= 0)
        return;
    // A scrolling column must not end up under the frozen ones.
    if (horizontalHeader()->visualIndex(index.column()) >= grid_->frozen_) {
        const int pos = columnViewportPosition(index.column());
        const int fw = grid_->layout_->frozenWidth();
        // columnViewportPosition counts from the viewport's left, which the frozen overlay covers
        // up to frozenWidth; scrolling back by the difference puts the column's left edge just
        // right of it. Example: frozen width 120 and position 50 move the bar back by 70.
        if (pos < fw)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + pos - fw);
    }
}

void GridView::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    // The empty text is drawn only by the main view, only without rows and only when a text was
    // set; the frozen overlay is then just its titles, so the text stays in view.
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
    // The frozen overlay's height follows the main viewport, so it is placed again on each resize
    // of the main view.
    if (!frozen_)
        grid_->layout_->updateFrozenGeometry();
}

void GridView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The footer draws its cells at the columns' current positions, so a horizontal scroll
    // repaints it; vertical scrolling leaves it alone.
    if (!frozen_ && dx != 0)
        grid_->layout_->updateFooter();
}

// ---- GridHeader: titles, two-level titles, sort markers ----

GridHeader::GridHeader(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), grid_(grid)
{
    // Titles take clicks for sort marking; sections are not highlighted for the current column.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

bool GridHeader::twoLevel() const
{
    // One title with a '|' makes the whole header two-level; the scan covers all columns on every
    // call, including each sizeHint and painted section.
    for (int i = 0; i < grid_->columnCount(); ++i)
        if (grid_->column(i).title.contains(u'|'))
            return true;
    return false;
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    const int line = fontMetrics().height() + 8;
    // One line is the font height plus 8 pixels, e.g. 16 + 8 = 24, or 48 for a two-level header.
    s.setHeight(twoLevel() ? 2 * line : line);
    return s;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    // The style draws only the section's frame and background: its text and sort indicator are
    // cleared, since the title and the grid's own markers are drawn below.
    opt.text.clear();
    opt.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const QString title = logical < grid_->columnCount() ? grid_->column(logical).title : QString();
    const QStringList parts = title.split(u'|');
    painter->save();
    painter->setClipRect(rect);
    painter->setPen(palette().color(QPalette::ButtonText));
    const int margin = detail::titleMargin(this);
    QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    // Only titles with a '|' in a two-level header are split; a plain title there takes the full
    // height. In "A|B|C" the upper part is "A" and the lower "B|C".
    if (parts.size() >= 2 && twoLevel()) {
        const int mid = rect.top() + rect.height() / 2;
        // The upper title spans the neighbouring columns with the same upper title.
        int firstVisual = visualIndex(logical);
        int lastVisual = firstVisual;
        auto upperAt = [&](int visual) {
            const int l = logicalIndex(visual);
            // A hidden or absent section yields a string holding a null character, which ends the
            // run of matching upper titles.
            if (l < 0 || isSectionHidden(l))
                return QString(QChar(0));
            return grid_->column(l).title.section(u'|', 0, 0);
        };
        while (firstVisual > 0 && upperAt(firstVisual - 1) == parts[0])
            --firstVisual;
        while (lastVisual + 1 < count() && upperAt(lastVisual + 1) == parts[0])
            ++lastVisual;
        // left and right span the whole run in viewport coordinates, so each section draws the
        // upper title centred over the run but clipped to itself, and together they show it once.
        // Example: "Sum|Net", "Sum|Tax", "Name" put "Sum" over the first two columns.
        const int left = sectionViewportPosition(logicalIndex(firstVisual));
        const int right = sectionViewportPosition(logicalIndex(lastVisual)) + sectionSize(logicalIndex(lastVisual));
        const QRect upper(left, rect.top(), right - left, mid - rect.top());
        painter->fillRect(QRect(rect.left(), rect.top() + 1, rect.width(), mid - rect.top() - 1),
                          palette().button());
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.left(), mid, rect.right(), mid);
        // Only the last section of a run draws the upper half's right border, so the run reads as
        // one cell.
        if (visualIndex(logical) == lastVisual)
            painter->drawLine(rect.right(), rect.top(), rect.right(), mid);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(upper.adjusted(3, 0, -3, 0), Qt::AlignCenter, parts[0]);
        textRect = QRect(rect.left() + margin, mid, rect.width() - 2 * margin, rect.bottom() - mid);
        drawTitle(painter, textRect, parts.mid(1).join(u'|'), logical);
    } else {
        drawTitle(painter, textRect, title, logical);
    }
    painter->restore();
}

void GridHeader::drawTitle(QPainter* painter, QRect r, const QString& text, int logical) const
{
    const auto& markers = grid_->markers_;
    for (size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].column != logical)
            continue;
        // Only the first marker for this column counts; its arrow takes the 12 rightmost pixels of
        // the title area.
        const QRect box(r.right() - 12, r.top(), 12, r.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(markerArrow(box, markers[i].descending));
        painter->restore();
        // With several markers, the marker's place in marking order, counted from 1, goes in the
        // 10 pixels left of the arrow at three quarters of the font size.
        if (markers.size() > 1) {
            QFont f = painter->font();
            f.setPointSizeF(f.pointSizeF() * 0.75);
            painter->save();
            painter->setFont(f);
            painter->drawText(QRect(box.left() - 10, r.top(), 10, r.height()), Qt::AlignCenter,
                              QString::number(i + 1));
            painter->restore();
        }
        // The title gets what is left, 12 pixels less for one marker and 22 for several, and is
        // elided at the right when it still does not fit.
        r.setRight(box.left() - (markers.size() > 1 ? 10 : 0));
        break;
    }
    painter->drawText(r, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
}

// ---- RowIndicator: the column left of the rows, marking the current row ----

RowIndicator::RowIndicator(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Vertical, parent), grid_(grid)
{
    // The indicator only marks a row; its sections take no clicks.
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize RowIndicator::sizeHint() const
{
    // As wide as one line of text is high, e.g. 16 pixels.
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
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    const QModelIndex current = grid_->view_->currentIndex();
    // Only the main view's current row gets the triangle; the other sections keep just the style's
    // frame.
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

// ---- GridDelegate: colours, check boxes, group rows, cell clicks ----

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridModel* m = grid_->model_;
    const RowKind kind = m->rowKind(index.row());
    if (kind == RowKind::GroupHeader) {
        paintGroupHeader(painter, option, index);
        return;
    }
    // On data rows a check column shows a centred check box in place of the style's own indicator;
    // other row kinds in check columns are painted the default way.
    if (kind == RowKind::Data && m->isCheckColumn(index.column())) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Text and the standard check indicator are removed so the item draws only its background
        // and selection.
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        const QVariant state = index.data(Qt::CheckStateRole);
        // Without a check state only the background is drawn; a cell that is not user-checkable
        // shows its box read-only.
        if (state.isValid()) {
            QStyleOptionButton box;
            const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
            box.rect = QRect(option.rect.center().x() - size / 2, option.rect.center().y() - size / 2, size, size);
            box.state = QStyle::State_Enabled | (state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            if (!(index.flags() & Qt::ItemIsUserCheckable))
                box.state |= QStyle::State_ReadOnly;
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
        }
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const GridModel* m = grid_->model_;
    const RowKind kind = m->rowKind(index.row());
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        // The click is reported first: its handler may change what the click may edit.
        grid_->notifyCellClick(index);
        if (kind == RowKind::GroupHeader) {
            // Only a release near the left edge toggles the group, but every left release on a
            // group row is consumed.
            if (me->position().x() < option.rect.left() + kExpanderWidth + 4)
                grid_->model_->setGroupExpanded(index.row(), !m->isGroupExpanded(index.row()));
            return true;
        }
        if (kind == RowKind::Data && m->isCheckColumn(index.column()))
            return toggle(model, index);
        return false;
    }
    // A double click on a check cell is consumed so it opens no editor; the releases around it
    // have already toggled the box.
    if (event->type() == QEvent::MouseButtonDblClick && kind == RowKind::Data && m->isCheckColumn(index.column()))
        return true;
    if (event->type() == QEvent::KeyPress && kind == RowKind::Data && m->isCheckColumn(index.column())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Space and Select toggle a check cell from the keyboard.
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            return toggle(model, index);
    }
    return false;
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    const int fc = grid_->model_->fieldColumn(index.column());
    // Columns without a field (fc < 0) and fields without a positive size get no length limit.
    if (fc >= 0 && grid_->dataset() && grid_->dataset()->fieldDef(fc).size > 0)
        edit->setMaxLength(grid_->dataset()->fieldDef(fc).size);
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    const QVariant v = index.data(Qt::EditRole);
    // Text values are edited as stored; other types start from their display text, so the editor
    // shows what the cell showed.
    edit->setText(v.typeId() == QMetaType::QString ? v.toString() : index.data(Qt::DisplayRole).toString());
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString text = static_cast<QLineEdit*>(editor)->text();
    // Leaving the text unchanged writes nothing, so no edit is posted; the comparison is with the
    // edit value as text.
    if (text != index.data(Qt::EditRole).toString())
        model->setData(index, text, Qt::EditRole);
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = grid_->model_->rowKind(index.row()) == RowKind::Data && !grid_->model_->isCheckColumn(index.column())
                             ? index.data(Qt::DisplayRole).toString()
                             : QString();
    // A tip appears only when a data cell cuts its text off, cellWidthFor being the narrowest cell
    // that shows it whole; check columns and group rows get none, and any earlier tip is hidden.
    if (!text.isEmpty() && grid_->cellWidthFor(text) > option.rect.width())
        QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const bool selected = option->state & QStyle::State_Selected;
    // Colours and font come from the grid's row colours and then the cell-params callback; a
    // search match on a data row then overrides the background with a fixed highlight colour.
    CellStyle st = grid_->cellStyle(index.row(), index.column(), selected);
    if (!grid_->search_->text().isEmpty() && grid_->model_->rowKind(index.row()) == RowKind::Data
        && option->text.contains(grid_->search_->text(), Qt::CaseInsensitive))
        st.background = QColor(255, 240, 120);
    option->backgroundBrush = st.background;
    option->font = st.font;
    option->palette.setColor(QPalette::Text, st.text);
    // Wrapping is cleared first, then set only for columns that ask for it, whatever the base call
    // chose.
    option->features &= ~QStyleOptionViewItem::WrapText;
    if (index.column() < grid_->columnCount() && grid_->column(index.column()).wrapText)
        option->features |= QStyleOptionViewItem::WrapText;
}

bool GridDelegate::toggle(QAbstractItemModel* model, const QModelIndex& index) const
{
    // A cell that is not user-checkable still consumes the event, so the click or key does nothing
    // else.
    if (!(model->flags(index) & Qt::ItemIsUserCheckable))
        return true;
    // Checked becomes Unchecked; any other state, partly checked included, becomes Checked.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

void GridDelegate::paintGroupHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CellStyle st = grid_->cellStyle(index.row(), index.column(), option.state & QStyle::State_Selected);
    QRect r = option.rect;
    painter->save();
    painter->fillRect(r, (option.state & QStyle::State_Selected) ? option.palette.highlight() : QBrush(st.background));
    const int level = grid_->model_->groupLevel(index.row());
    // The expander box is 10 pixels square, indented 3 plus kExpanderWidth per group level, e.g.
    // 35 pixels from the left at level 2.
    const QRect box(r.left() + 3 + level * kExpanderWidth, r.center().y() - 5, 10, 10);
    painter->setPen(st.text);
    painter->drawRect(box);
    painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
    // The minus is always drawn; the vertical bar that makes it a plus only while the group is
    // collapsed.
    if (!grid_->model_->isGroupExpanded(index.row()))
        painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    painter->setFont(st.font);
    painter->setPen((option.state & QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText) : st.text);
    // The group's text starts 6 pixels right of the box.
    painter->drawText(r.adjusted(box.right() - r.left() + 6, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

// ---- FooterBar: one row of footer texts under the columns ----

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
        // A column is drawn as frozen only while the frozen overlay is shown and the column is
        // among the leading frozen_ positions.
        const bool frozen = grid_->layout_->frozenShown() && grid_->visualColumn(column) < grid_->frozen_;
        // footerCellRect is in the grid's coordinates; shifting by the bar's own position in the
        // grid makes it the bar's.
        const QRect cell = grid_->footerCellRect(column).translated(-mapTo(grid_, QPoint(0, 0)));
        // Scrolling columns are clipped between the frozen part's right edge and the viewport's
        // right edge, so they never draw under the frozen cells or past the rows. Example: origin
        // 20 and frozen width 100 start the clip at 120.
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

// ---- DetailSplitter: the rows above, the row-detail panel below ----

void DetailSplitter::resizeEvent(QResizeEvent* e)
{
    // The splitter shares a change of height by its own rule; the panel then takes back
    // the height it had when there is room again.
    QSplitter::resizeEvent(e);
    // fitDetail then caps or restores the panel's height for the new size.
    grid_->layout_->fitDetail();
}
} // namespace ui
