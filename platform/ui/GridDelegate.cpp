// The data grid's cell delegate: colours, check boxes, group rows, cell clicks.
#include "GridDelegate.h"

#include "DataGrid.h"
#include "DataGridSearch.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace ui {

namespace {

// Paints and handles cells by the kind of their row: group header rows get an expander box and an
// indented title, and check-column cells of data rows get a centred check box that a left-button
// release, Space or Select toggles. Other cells use the stock painting, with initStyleOption
// applying the grid's cellStyle and a highlight for cells holding the search text. Editing uses a
// frameless line edit capped at the dataset field's size, and tool tips show only text the cell
// cuts.
constexpr int kExpanderWidth = 16; // a group row's indent per level, its box included

} // namespace

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridModel* m = grid_->model_;
    const RowKind kind = m->rowKind(index.row());
    if (kind == RowKind::GroupHeader) {
        paintGroupHeader(painter, option, index);
        return;
    }
    if (kind == RowKind::Data && m->isCheckColumn(index.column())) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text and the indicator removed, the stock control draws only the background and
        // selection, and the box is then drawn by hand in the middle of the cell.
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        const QVariant state = index.data(Qt::CheckStateRole);
        // A cell with no check state stays empty.
        if (state.isValid()) {
            QStyleOptionButton box;
            const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
            // Centred on the cell: with an indicator 13 wide and a centre x of 50, the box starts
            // at 44.
            box.rect = QRect(option.rect.center().x() - size / 2, option.rect.center().y() - size / 2, size, size);
            box.state = QStyle::State_Enabled | (state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            // A box that cannot be toggled is still drawn, marked read-only.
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
        // Other buttons go back to the view's default handling.
        if (me->button() != Qt::LeftButton)
            return false;
        // The click is reported first: its handler may change what the click may edit.
        grid_->notifyCellClick(index);
        if (kind == RowKind::GroupHeader) {
            // A release within the first kExpanderWidth + 4 pixels of the cell (x below 20 for a
            // cell at 0) flips the group; true is returned anyway, so a group row never reaches
            // the view's default handling.
            if (me->position().x() < option.rect.left() + kExpanderWidth + 4)
                grid_->model_->setGroupExpanded(index.row(), !m->isGroupExpanded(index.row()));
            return true;
        }
        if (kind == RowKind::Data && m->isCheckColumn(index.column()))
            return toggle(model, index);
        return false;
    }
    // Taken so it opens no editor; each release of the pair toggles on its own.
    if (event->type() == QEvent::MouseButtonDblClick && kind == RowKind::Data && m->isCheckColumn(index.column()))
        return true;
    if (event->type() == QEvent::KeyPress && kind == RowKind::Data && m->isCheckColumn(index.column())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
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
    // A negative field column means the column has no dataset field; a size of 0 sets no limit.
    if (fc >= 0 && grid_->dataset() && grid_->dataset()->fieldDef(fc).size > 0)
        edit->setMaxLength(grid_->dataset()->fieldDef(fc).size);
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    const QVariant v = index.data(Qt::EditRole);
    // A value whose edit form is not a string is edited in its display form.
    edit->setText(v.typeId() == QMetaType::QString ? v.toString() : index.data(Qt::DisplayRole).toString());
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString text = static_cast<QLineEdit*>(editor)->text();
    // Nothing is written when the text is unchanged, so merely opening and closing an editor
    // leaves the model alone.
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
    // A tip shows only when the text needs more width than the cell has, e.g. 140 pixels in a cell
    // 120 wide; otherwise a tip still showing is hidden. True is returned either way, so no tool
    // tip role of the model is ever shown.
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
    CellStyle st = grid_->cellStyle(index.row(), index.column(), selected);
    // Tested on the display text set by the base call, and only for data rows; this colour
    // replaces the style's background.
    if (!grid_->search_->text().isEmpty() && grid_->model_->rowKind(index.row()) == RowKind::Data
        && option->text.contains(grid_->search_->text(), Qt::CaseInsensitive))
        st.background = QColor(255, 240, 120);
    option->backgroundBrush = st.background;
    option->font = st.font;
    option->palette.setColor(QPalette::Text, st.text);
    // Wrapping is cleared first, then set only for columns whose definition asks for it.
    option->features &= ~QStyleOptionViewItem::WrapText;
    if (index.column() < grid_->columnCount() && grid_->column(index.column()).wrapText)
        option->features |= QStyleOptionViewItem::WrapText;
}

bool GridDelegate::toggle(QAbstractItemModel* model, const QModelIndex& index) const
{
    // A cell that cannot be toggled still takes the event, so the view does nothing else with it.
    if (!(model->flags(index) & Qt::ItemIsUserCheckable))
        return true;
    // Any state other than Checked, a partial one included, toggles to Checked.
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
    // A 10-pixel box indented by level: at level 1 in a cell starting at 0 it sits at x = 19.
    const QRect box(r.left() + 3 + level * kExpanderWidth, r.center().y() - 5, 10, 10);
    painter->setPen(st.text);
    painter->drawRect(box);
    painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
    // Collapsed groups add the vertical bar, turning the minus into a plus.
    if (!grid_->model_->isGroupExpanded(index.row()))
        painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    painter->setFont(st.font);
    painter->setPen((option.state & QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText) : st.text);
    // The title starts 6 pixels right of the box and stops 3 pixels before the cell's edge.
    painter->drawText(r.adjusted(box.right() - r.left() + 6, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

} // namespace ui
