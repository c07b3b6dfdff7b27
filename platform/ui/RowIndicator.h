#pragma once
// The data grid's row indicator: the column left of the rows, marking the current row.
// Private to DataGrid (its friend); GUI thread only.

#include <QHeaderView>

namespace ui {

class DataGrid;

class RowIndicator : public QHeaderView {
public:
    RowIndicator(DataGrid* grid, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;

private:
    DataGrid* grid_;
};

} // namespace ui
