#pragma once
// The data grid's splitter: the rows above, the row-detail panel below.
// Private to DataGrid (its friend); GUI thread only.

#include "DataGrid.h"

#include <QSplitter>

namespace ui {

class DetailSplitter : public QSplitter {
public:
    explicit DetailSplitter(DataGrid* grid) : QSplitter(Qt::Vertical, grid), grid_(grid) {}

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    DataGrid* grid_;
};

} // namespace ui
