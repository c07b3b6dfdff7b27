// The data grid's splitter: the rows above, the row-detail panel below.
#include "DetailSplitter.h"

#include "DataGrid.h"
#include "DataGridLayout.h"


namespace ui {

void DetailSplitter::resizeEvent(QResizeEvent* e)
{
    // The splitter shares a change of height by its own rule; the panel then takes back
    // the height it had when there is room again.
    QSplitter::resizeEvent(e);
    grid_->layout_->fitDetail();
}

} // namespace ui
