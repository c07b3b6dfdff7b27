#include "DataGrid.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

namespace ui {

namespace {

constexpr int kDefaultColumnWidth = 64;
constexpr int kExpanderWidth = 16;

// The space left and right of a title's text inside its section.
int titleMargin(const QWidget* header)
{
    return qMax(3, header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header));
}

QPolygon markerArrow(const QRect& r, bool descending)
{
    const int cx = r.center().x();
    const int cy = r.center().y();
    if (descending)
        return QPolygon({QPoint(cx - 4, cy - 2), QPoint(cx + 4, cy - 2), QPoint(cx, cy + 3)});
    return QPolygon({QPoint(cx - 4, cy + 2), QPoint(cx + 4, cy + 2), QPoint(cx, cy - 3)});
}

} // namespace

// ---- GridView: a table view of the grid (main or frozen part) ----

class GridView : public QTableView {
public:
    GridView(DataGrid* grid, bool frozen, QWidget* parent) : QTableView(parent), grid_(grid), frozen_(frozen) {}

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        QTableView::scrollTo(index, hint);
        if (frozen_ || !index.isValid() || grid_->frozen_ <= 0)
            return;
        // A scrolling column must not end up under the frozen ones.
        if (horizontalHeader()->visualIndex(index.column()) >= grid_->frozen_) {
            const int pos = columnViewportPosition(index.column());
            const int fw = grid_->frozenWidth();
            if (pos < fw)
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + pos - fw);
        }
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QTableView::paintEvent(e);
        if (frozen_ || !model() || model()->rowCount() > 0 || grid_->emptyText_.isEmpty())
            return;
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Text));
        const QRect r = viewport()->rect().adjusted(4, 8, -4, -4);
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, grid_->emptyText_);
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QTableView::resizeEvent(e);
        if (!frozen_)
            grid_->updateFrozenGeometry();
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QTableView::scrollContentsBy(dx, dy);
        if (!frozen_ && dx != 0)
            grid_->updateFooter();
    }

private:
    DataGrid* grid_;
    bool frozen_;
};

// ---- GridHeader: titles, two-level titles, sort markers ----

class GridHeader : public QHeaderView {
public:
    GridHeader(DataGrid* grid, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), grid_(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
    }

    bool twoLevel() const
    {
        for (int i = 0; i < grid_->columnCount(); ++i)
            if (grid_->column(i).title.contains(u'|'))
                return true;
        return false;
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        const int line = fontMetrics().height() + 8;
        s.setHeight(twoLevel() ? 2 * line : line);
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        if (!rect.isValid())
            return;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logical;
        opt.text.clear();
        opt.sortIndicator = QStyleOptionHeader::None;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

        const QString title = logical < grid_->columnCount() ? grid_->column(logical).title : QString();
        const QStringList parts = title.split(u'|');
        painter->save();
        painter->setClipRect(rect);
        painter->setPen(palette().color(QPalette::ButtonText));
        const int margin = titleMargin(this);
        QRect textRect = rect.adjusted(margin, 0, -margin, 0);
        if (parts.size() >= 2 && twoLevel()) {
            const int mid = rect.top() + rect.height() / 2;
            // The upper title spans the neighbouring columns with the same upper title.
            int firstVisual = visualIndex(logical);
            int lastVisual = firstVisual;
            auto upperAt = [&](int visual) {
                const int l = logicalIndex(visual);
                if (l < 0 || isSectionHidden(l))
                    return QString(QChar(0));
                return grid_->column(l).title.section(u'|', 0, 0);
            };
            while (firstVisual > 0 && upperAt(firstVisual - 1) == parts[0])
                --firstVisual;
            while (lastVisual + 1 < count() && upperAt(lastVisual + 1) == parts[0])
                ++lastVisual;
            const int left = sectionViewportPosition(logicalIndex(firstVisual));
            const int right = sectionViewportPosition(logicalIndex(lastVisual)) + sectionSize(logicalIndex(lastVisual));
            const QRect upper(left, rect.top(), right - left, mid - rect.top());
            painter->fillRect(QRect(rect.left(), rect.top() + 1, rect.width(), mid - rect.top() - 1),
                              palette().button());
            painter->setPen(palette().color(QPalette::Mid));
            painter->drawLine(rect.left(), mid, rect.right(), mid);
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

private:
    void drawTitle(QPainter* painter, QRect r, const QString& text, int logical) const
    {
        const auto& markers = grid_->markers_;
        for (size_t i = 0; i < markers.size(); ++i) {
            if (markers[i].column != logical)
                continue;
            const QRect box(r.right() - 12, r.top(), 12, r.height());
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setBrush(palette().color(QPalette::ButtonText));
            painter->setPen(Qt::NoPen);
            painter->drawPolygon(markerArrow(box, markers[i].descending));
            painter->restore();
            if (markers.size() > 1) {
                QFont f = painter->font();
                f.setPointSizeF(f.pointSizeF() * 0.75);
                painter->save();
                painter->setFont(f);
                painter->drawText(QRect(box.left() - 10, r.top(), 10, r.height()), Qt::AlignCenter,
                                  QString::number(i + 1));
                painter->restore();
            }
            r.setRight(box.left() - (markers.size() > 1 ? 10 : 0));
            break;
        }
        painter->drawText(r, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
    }

    DataGrid* grid_;
};

// ---- GridDelegate: colours, check boxes, group rows, cell clicks ----

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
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
            opt.text.clear();
            opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
            const QWidget* w = option.widget;
            QStyle* style = w ? w->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
            const QVariant state = index.data(Qt::CheckStateRole);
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

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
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
                if (me->position().x() < option.rect.left() + kExpanderWidth + 4)
                    grid_->model_->setGroupExpanded(index.row(), !m->isGroupExpanded(index.row()));
                return true;
            }
            if (kind == RowKind::Data && m->isCheckColumn(index.column()))
                return toggle(model, index);
            return false;
        }
        if (event->type() == QEvent::MouseButtonDblClick && kind == RowKind::Data && m->isCheckColumn(index.column()))
            return true;
        if (event->type() == QEvent::KeyPress && kind == RowKind::Data && m->isCheckColumn(index.column())) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Select)
                return toggle(model, index);
        }
        return false;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        const int fc = grid_->model_->fieldColumn(index.column());
        if (fc >= 0 && grid_->dataset() && grid_->dataset()->fieldDef(fc).size > 0)
            edit->setMaxLength(grid_->dataset()->fieldDef(fc).size);
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* edit = static_cast<QLineEdit*>(editor);
        const QVariant v = index.data(Qt::EditRole);
        edit->setText(v.typeId() == QMetaType::QString ? v.toString() : index.data(Qt::DisplayRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text();
        if (text != index.data(Qt::EditRole).toString())
            model->setData(index, text, Qt::EditRole);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool selected = option->state & QStyle::State_Selected;
        CellStyle st = grid_->cellStyle(index.row(), index.column(), selected);
        if (!grid_->searchText_.isEmpty() && grid_->model_->rowKind(index.row()) == RowKind::Data
            && option->text.contains(grid_->searchText_, Qt::CaseInsensitive))
            st.background = QColor(255, 240, 120);
        option->backgroundBrush = st.background;
        option->font = st.font;
        option->palette.setColor(QPalette::Text, st.text);
        option->features &= ~QStyleOptionViewItem::WrapText;
        if (index.column() < grid_->columnCount() && grid_->column(index.column()).wrapText)
            option->features |= QStyleOptionViewItem::WrapText;
    }

private:
    bool toggle(QAbstractItemModel* model, const QModelIndex& index) const
    {
        if (!(model->flags(index) & Qt::ItemIsUserCheckable))
            return true;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }

    void paintGroupHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const CellStyle st = grid_->cellStyle(index.row(), index.column(), option.state & QStyle::State_Selected);
        QRect r = option.rect;
        painter->save();
        painter->fillRect(r, (option.state & QStyle::State_Selected) ? option.palette.highlight() : QBrush(st.background));
        const int level = grid_->model_->groupLevel(index.row());
        const QRect box(r.left() + 3 + level * kExpanderWidth, r.center().y() - 5, 10, 10);
        painter->setPen(st.text);
        painter->drawRect(box);
        painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
        if (!grid_->model_->isGroupExpanded(index.row()))
            painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
        painter->setFont(st.font);
        painter->setPen((option.state & QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText) : st.text);
        painter->drawText(r.adjusted(box.right() - r.left() + 6, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    DataGrid* grid_;
};

// ---- FooterBar: one row of footer texts under the columns ----

class FooterBar : public QWidget {
public:
    explicit FooterBar(DataGrid* grid) : QWidget(grid), grid_(grid)
    {
        // Never squeezed away by a low grid: the sums stay in view.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return QSize(100, fontMetrics().height() + 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        QTableView* v = grid_->view_;
        const int origin = grid_->viewOrigin();
        const int viewportRight = origin + v->viewport()->width();
        const int frozenRight = origin + (grid_->frozenShown() ? grid_->frozenWidth() : 0);
        for (int column : grid_->visibleColumns()) {
            const bool frozen = grid_->frozenShown() && grid_->visualColumn(column) < grid_->frozen_;
            const QRect cell = grid_->footerCellRect(column).translated(-mapTo(grid_, QPoint(0, 0)));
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

private:
    DataGrid* grid_;
};

// ---- DetailSplitter: the rows above, the row-detail panel below ----

class DetailSplitter : public QSplitter {
public:
    explicit DetailSplitter(DataGrid* grid) : QSplitter(Qt::Vertical, grid), grid_(grid) {}

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        // The splitter shares a change of height by its own rule; the panel then takes back
        // the height it had when there is room again.
        QSplitter::resizeEvent(e);
        grid_->fitDetail();
    }

private:
    DataGrid* grid_;
};

// ---- DataGrid ----

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    model_ = new GridModel(this);
    delegate_ = new GridDelegate(this);

    auto* body = new QWidget(this);
    view_ = new GridView(this, false, body);
    view_->setHorizontalHeader(new GridHeader(this, view_));
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    frozenView_ = new GridView(this, true, view_);
    frozenView_->setHorizontalHeader(new GridHeader(this, frozenView_));
    frozenView_->setModel(model_);
    frozenView_->setSelectionModel(view_->selectionModel());
    frozenView_->setItemDelegate(delegate_);
    frozenView_->setFocusPolicy(Qt::NoFocus);
    frozenView_->verticalHeader()->hide();
    frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setFrameShape(QFrame::NoFrame);
    frozenView_->horizontalHeader()->setSectionsMovable(false);
    frozenView_->hide();
    view_->viewport()->stackUnder(frozenView_);

    for (QTableView* v : {static_cast<QTableView*>(view_), static_cast<QTableView*>(frozenView_)}) {
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        v->setWordWrap(false);
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->installEventFilter(this);
        connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int logical) { clickTitle(logical, QApplication::keyboardModifiers()); });
        // A scroll area reports the point in its viewport's coordinates.
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) {
            if (popup_)
                popup_->popup(v->viewport()->mapToGlobal(p));
        });
    }
    view_->verticalHeader()->hide();

    footer_ = new FooterBar(this);
    footer_->hide();
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(view_);
    bodyLayout->addWidget(footer_);

    searchBar_ = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(searchBar_);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    searchEdit_ = new QLineEdit(searchBar_);
    searchEdit_->setPlaceholderText(QStringLiteral("Поиск"));
    searchEdit_->setClearButtonEnabled(true);
    searchEdit_->installEventFilter(this);
    searchLayout->addWidget(searchEdit_);
    searchBar_->hide();
    connect(searchEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        searchText_ = t;
        if (!t.isEmpty())
            findNext(t, true);
        view_->viewport()->update();
        frozenView_->viewport()->update();
    });

    splitter_ = new DetailSplitter(this);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(body);
    splitter_->setStretchFactor(0, 1);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        if (isRowDetailPanelVisible())
            detailHeight_ = splitter_->sizes().value(1);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar_);
    layout->addWidget(splitter_);

    QHeaderView* mh = view_->horizontalHeader();
    connect(mh, &QHeaderView::sectionResized, this, [this, mh](int logical, int, int size) {
        // A hidden section is resized to 0; a shown one keeps its title readable.
        if (!syncing_ && size > 0 && !mh->isSectionHidden(logical) && size < minimumColumnWidth(logical)) {
            mh->resizeSection(logical, minimumColumnWidth(logical));
            return;
        }
        if (!syncing_)
            frozenView_->setColumnWidth(logical, size);
        updateFrozenGeometry();
        footer_->update();
    });
    connect(mh, &QHeaderView::sectionMoved, this, [this] {
        syncFrozen();
        applySpans();
        footer_->update();
    });
    connect(frozenView_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!syncing_ && view_->columnWidth(logical) != size)
            view_->setColumnWidth(logical, size);
    });
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, frozenView_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozenView_->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(view_->horizontalScrollBar(), &QAbstractSlider::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_)
                    return;
                const int pos = model_->positionOfRow(current.row());
                if (pos >= 0 && model_->dataset())
                    model_->dataset()->moveTo(pos);
                if (pos >= 0) {
                    followCurrentRow();
                    return;
                }
                // A group row: no data row is current.
                emit currentRowChanged(pos);
                if (isRowDetailPanelVisible())
                    emit rowDetailPanelShow();
            });
    connect(model_, &GridModel::edited, this, [this](int position, int column) {
        footer_->update();
        emit edited(position, column);
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applySpans();
        syncFrozen();
    });
    applyRowHeight();
    applyBackground();
}

DataGrid::~DataGrid()
{
    // The views, their headers, the delegate and the footer call back into the grid (size
    // hints, resizes, signals) while they are hidden and deleted. ~QWidget would do that only
    // after this object stopped being a DataGrid: take them down while it still is one, with
    // their signals to the grid and the grid's event filters already cut, since the parts
    // they name go one by one.
    for (QObject* part : findChildren<QObject*>()) {
        QObject::disconnect(part, nullptr, this, nullptr);
        part->removeEventFilter(this);
    }
    delete splitter_;
    delete searchBar_;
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
    syncing_ = true;
    for (int i = 0; i < columnCount(); ++i) {
        const GridColumn& c = model_->column(i);
        view_->setColumnWidth(i, std::max({c.width > 0 ? c.width : kDefaultColumnWidth, minimumColumnWidth(i), fitWidth(i)}));
        view_->setColumnHidden(i, !c.visible);
    }
    syncing_ = false;
    view_->horizontalHeader()->updateGeometry();
    frozenView_->horizontalHeader()->updateGeometry();
    footer_->setVisible(model_->hasFooter());
    syncFrozen();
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
    model_->column(column).visible = visible;
    view_->setColumnHidden(column, !visible);
    syncFrozen();
    footer_->update();
}

bool DataGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < columnCount() && !view_->isColumnHidden(column);
}

void DataGrid::setColumnWidth(int column, int width)
{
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
    const QString shown = title.contains(u'|') ? title.section(u'|', 1) : title;
    // Rounded up: elidedText() cuts a text whose fractional width exceeds the room by a hair.
    return qCeil(QFontMetricsF(h->font()).horizontalAdvance(shown)) + 2 * titleMargin(h);
}

int DataGrid::cellWidthFor(const QString& text) const
{
    // The delegate draws the text inside the focus frame's margin and one more pixel on
    // each side; the grid line takes the cell's last pixel.
    const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
    return qCeil(QFontMetricsF(view_->font()).horizontalAdvance(text)) + 2 * margin + (view_->showGrid() ? 1 : 0);
}

int DataGrid::fitWidth(int column) const
{
    int width = 0;
    if (column >= 0 && column < columnCount())
        for (const QString& text : model_->column(column).fitTexts)
            width = qMax(width, cellWidthFor(text));
    return width;
}

void DataGrid::applyMinimumWidths()
{
    for (int i = 0; i < columnCount(); ++i) {
        const int needed = qMax(minimumColumnWidth(i), fitWidth(i));
        if (view_->columnWidth(i) < needed)
            view_->setColumnWidth(i, needed);
    }
}

std::vector<int> DataGrid::visibleColumns() const
{
    std::vector<int> out;
    const QHeaderView* h = view_->horizontalHeader();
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
    frozen_ = qMax(0, count);
    syncFrozen();
}

void DataGrid::setRowSelect(bool wholeRow)
{
    rowSelect_ = wholeRow;
    for (QTableView* v : {static_cast<QTableView*>(view_), static_cast<QTableView*>(frozenView_)}) {
        v->setSelectionBehavior(wholeRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
        QPalette pal = v->palette();
        if (wholeRow) {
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
    updateFrozenGeometry();
}

void DataGrid::setColumnsMovable(bool movable) { view_->horizontalHeader()->setSectionsMovable(movable); }

void DataGrid::setColumnsResizable(bool resizable)
{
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
    applyBackground();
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
    st.background = background_.isValid() ? background_ : view_->palette().color(QPalette::Base);
    const RowKind kind = model_->rowKind(row);
    if (kind == RowKind::Data) {
        if (even_.isValid() && odd_.isValid())
            st.background = row % 2 == 0 ? even_ : odd_;
    } else {
        st.background = groupColor_.isValid() ? groupColor_ : st.background;
        st.font.setBold(groupBold_);
    }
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
    const bool frozen = frozenShown() && visualColumn(column) < frozen_;
    const int x = viewOrigin()
        + (frozen ? frozenView_->columnViewportPosition(column) : view_->columnViewportPosition(column));
    return QRect(footer_->mapTo(this, QPoint(x, 1)), QSize(view_->columnWidth(column), footer_->height() - 2));
}

void DataGrid::setSearchPanel(bool shown)
{
    searchBar_->setVisible(shown);
    if (!shown)
        searchEdit_->clear();
}

void DataGrid::setSearchText(const QString& text)
{
    searchEdit_->setText(text);
}

void DataGrid::setFindDialog(bool enabled) { findDialog_ = enabled; }

bool DataGrid::rowMatches(int row, const QString& text) const
{
    if (model_->rowKind(row) != RowKind::Data)
        return false;
    for (int c : visibleColumns())
        if (model_->cellText(row, c).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

bool DataGrid::findNext(const QString& text, bool fromTop)
{
    const int n = rowCount();
    if (text.isEmpty() || n == 0)
        return false;
    const int start = fromTop ? 0 : currentRow() + 1;
    for (int k = 0; k < n; ++k) {
        const int row = (start + k) % n;
        if (rowMatches(row, text)) {
            const int col = view_->currentIndex().isValid() ? view_->currentIndex().column()
                                                            : (visibleColumns().empty() ? 0 : visibleColumns().front());
            view_->setCurrentIndex(model_->index(row, col));
            view_->scrollTo(model_->index(row, col));
            return true;
        }
    }
    return false;
}

void DataGrid::showFindDialog()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Поиск"));
    auto* layout = new QHBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setText(searchText_);
    auto* next = new QPushButton(QStringLiteral("Найти далее"), &dialog);
    next->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), &dialog);
    layout->addWidget(new QLabel(QStringLiteral("Текст:"), &dialog));
    layout->addWidget(edit);
    layout->addWidget(next);
    layout->addWidget(close);
    connect(next, &QPushButton::clicked, &dialog, [this, edit] {
        if (!findNext(edit->text()))
            QApplication::beep();
    });
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
}

void DataGrid::setPopupMenu(QMenu* menu)
{
    popup_ = menu;
    for (QTableView* v : {static_cast<QTableView*>(view_), static_cast<QTableView*>(frozenView_)})
        v->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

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

void DataGrid::setSumKeyFields(const QStringList& fields)
{
    model_->setSumKeyFields(fields);
    updateFooter();
}

void DataGrid::setPostHandler(GridModel::PostHandler handler)
{
    model_->setPostHandler(std::move(handler));
}

void DataGrid::reload()
{
    if (updating_ > 0)
        return;
    syncing_ = true;
    const int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
    model_->reload();
    syncing_ = false;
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
    const qint64 row = position >= 0 ? ds->bookmark() : -1;
    const quint64 load = ds ? ds->loadId() : 0;
    if (ds == shownDataset_ && load == shownLoad_ && row == shownRow_)
        return;
    const bool hadRow = shownRow_ >= 0;
    shownDataset_ = ds;
    shownLoad_ = load;
    shownRow_ = row;
    if (row < 0 && !hadRow)
        return;
    emit currentRowChanged(position);
    if (row >= 0 && isRowDetailPanelVisible())
        emit rowDetailPanelShow();
}

void DataGrid::beginUpdate()
{
    if (updating_++ == 0) {
        view_->setUpdatesEnabled(false);
        frozenView_->setUpdatesEnabled(false);
    }
}

void DataGrid::endUpdate()
{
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

bool DataGrid::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (watched == searchEdit_) {
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_F3) {
                findNext(searchText_);
                return true;
            }
            if (ke->key() == Qt::Key_Escape) {
                searchEdit_->clear();
                return true;
            }
        } else if (findDialog_ && ke->key() == Qt::Key_F && (ke->modifiers() & Qt::ControlModifier)) {
            showFindDialog();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void DataGrid::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        applyMinimumWidths();
}

void DataGrid::notifyCellClick(const QModelIndex& index)
{
    emit cellClicked(CellClick{index.row(), model_->positionOfRow(index.row()), index.column(),
                               visualColumn(index.column())});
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
