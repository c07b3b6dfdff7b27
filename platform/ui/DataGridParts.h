#pragma once
// The data grid's own widgets: table views, title header, cell delegate, footer bar, detail splitter.
// Private to DataGrid (its friends); GUI thread only.

#include "DataGrid.h"

#include <QHeaderView>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace ui {

namespace detail {
// The space left and right of a title's text inside its section.
int titleMargin(const QWidget* header);
} // namespace detail

// ---- GridView: a table view of the grid (main or frozen part) ----

class GridView : public QTableView {
public:
    GridView(DataGrid* grid, bool frozen, QWidget* parent) : QTableView(parent), grid_(grid), frozen_(frozen) {}

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    DataGrid* grid_;
    bool frozen_;
};

// ---- GridHeader: titles, two-level titles, sort markers ----

class GridHeader : public QHeaderView {
public:
    GridHeader(DataGrid* grid, QWidget* parent);

    bool twoLevel() const;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;

private:
    void drawTitle(QPainter* painter, QRect r, const QString& text, int logical) const;

    DataGrid* grid_;
};

// ---- RowIndicator: the column left of the rows, marking the current row ----

class RowIndicator : public QHeaderView {
public:
    RowIndicator(DataGrid* grid, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;

private:
    DataGrid* grid_;
};

// ---- GridDelegate: colours, check boxes, group rows, cell clicks ----

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // A cell whose text is cut shows it whole as its tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool toggle(QAbstractItemModel* model, const QModelIndex& index) const;
    void paintGroupHeader(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    DataGrid* grid_;
};

// ---- FooterBar: one row of footer texts under the columns ----

class FooterBar : public QWidget {
public:
    explicit FooterBar(DataGrid* grid);

    QSize sizeHint() const override { return QSize(100, fontMetrics().height() + 8); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DataGrid* grid_;
};

// ---- DetailSplitter: the rows above, the row-detail panel below ----

class DetailSplitter : public QSplitter {
public:
    explicit DetailSplitter(DataGrid* grid) : QSplitter(Qt::Vertical, grid), grid_(grid) {}

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    DataGrid* grid_;
};

} // namespace ui
