#pragma once
// The data grid's cell delegate: colours, check boxes, group rows, cell clicks.
// Private to DataGrid (its friend); GUI thread only.

#include "DataGrid.h"

#include <QStyledItemDelegate>

namespace ui {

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

} // namespace ui
