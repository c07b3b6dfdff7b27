#pragma once
// A table view of the data grid: its scrolling part or the frozen columns over it.
// Private to DataGrid (its friend); GUI thread only.

#include <QTableView>

namespace ui {

class DataGrid;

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

} // namespace ui
