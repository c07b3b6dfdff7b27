#pragma once
// The data grid's footer bar: one row of footer texts under the columns.
// Private to DataGrid (its friend); GUI thread only.

#include <QWidget>

namespace ui {

class DataGrid;

class FooterBar : public QWidget {
public:
    explicit FooterBar(DataGrid* grid);

    QSize sizeHint() const override { return QSize(100, fontMetrics().height() + 8); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DataGrid* grid_;
};

} // namespace ui
