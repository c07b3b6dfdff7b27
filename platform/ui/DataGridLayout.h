#pragma once
// The data grid's layout: the row-detail panel below the rows, the frozen leading columns
// over the scrolling ones, group rows spanning all columns, the row height and the
// background. Owned by DataGrid and private to it; GUI thread only.

class QWidget;

namespace ui {

class DataGrid;

class DataGridLayout {
public:
    explicit DataGridLayout(DataGrid& grid) : grid_(grid) {}

    // Row-detail panel (see DataGrid::setRowDetailPanel).
    void setDetailPanel(QWidget* content, int height);
    // True when the panel was hidden and is shown now.
    bool showDetail(bool visible);
    bool detailVisible() const;
    QWidget* detailPanel() const { return detail_; }
    void fitDetail();                            // the detail panel's height in the splitter
    void keepDetailHeight();                     // after the user dragged the splitter

    // Frozen columns.
    void syncFrozen();
    void updateFrozenGeometry();
    int frozenWidth() const;
    bool frozenShown() const;
    int viewOrigin() const;                      // left of the viewports, in the view's frame

    void applySpans();
    void applyRowHeight();
    void applyBackground();
    void updateFooter();

private:
    int rowsMinimumHeight() const;

    DataGrid& grid_;
    QWidget* detail_ = nullptr;
    int detailHeight_ = 0;                       // the panel's height when there is room
};

} // namespace ui
