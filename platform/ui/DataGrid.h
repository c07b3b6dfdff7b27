#pragma once
// The data grid of the programs: a table over a db::Dataset with the features the forms
// use — check-box columns, client-side edits of existing rows, title buttons with sort
// markers on one or several columns (in marking order), a footer row with texts and sums,
// frozen leading columns, per-cell colours from a callback over the row being drawn,
// alternating row colours, grouping by one or two fields with group rows and group
// footers, a search panel and a find dialog, a row-detail panel that holds any widget (a
// second grid), a context menu, a text shown when there are no rows, two-level titles
// ("Upper|Lower").
//
// The grid does not watch its dataset: after the dataset was opened, closed, filtered or
// sorted the owner calls reload(); after moving the dataset's cursor, syncToDataset().
// The grid's current row is the dataset's current row: moving in the grid moves the
// dataset's cursor. Whoever moved it, the grid tells its owner once the row it shows as
// current is another row or a re-read one (currentRowChanged, and rowDetailPanelShow while
// the detail panel is open). GUI thread only.

#include "GridModel.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSplitter;
class QTableView;

namespace ui {

class GridView;
class GridHeader;
class GridDelegate;
class FooterBar;
class DetailSplitter;
class DataGridLayout;
class DataGridSearch;

struct SortMarker {
    int column;            // grid column index
    bool descending = false;
};

// The cell being drawn.
struct CellInfo {
    int row;               // grid row
    int position;          // dataset position; -1 on group rows
    int column;            // grid column index
    RowKind kind;
    bool selected;
};

// What the callback may change; preset with the grid's colours for the row.
struct CellStyle {
    QColor background;
    QColor text;
    QFont font;
};

// A click on a cell (press and release on it), reported before the click toggles a check
// box, with the row already current.
struct CellClick {
    int row;
    int position;          // dataset position; -1 on group rows
    int column;            // grid column index
    int visualColumn;      // position of that column from the left, hidden columns counted
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataset(db::Dataset* dataset);     // not owned; outlives the grid
    db::Dataset* dataset() const;
    GridModel* gridModel() const { return model_; }

    // Columns
    void setColumns(std::vector<GridColumn> columns);
    int columnCount() const;
    const GridColumn& column(int index) const;
    int columnOfField(const QString& field) const;
    int visualColumn(int column) const;         // left-to-right position
    int columnAtVisual(int visual) const;
    void moveColumn(int fromVisual, int toVisual);
    void setColumnVisible(int column, bool visible);
    bool isColumnVisible(int column) const;
    // A column is never narrower than its title (the lower part of a two-level title) in
    // the grid's font: a smaller width, declared or set, is widened to minimumColumnWidth().
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    int minimumColumnWidth(int column) const;
    // A column's declared width also grows to show its fitTexts whole (after a change of
    // font too); unlike the title, they do not limit how narrow the user may drag it.
    // Visible columns, left to right.
    std::vector<int> visibleColumns() const;
    // The grid's width at which every visible column shows whole: the columns, the row
    // indicator, the frame and a vertical scroll bar. A cell whose text is cut shows the
    // whole text as its tool tip.
    int fullWidth() const;

    // Behaviour
    void setReadOnly(bool readOnly);            // no edits at all
    void setFieldReadOnly(const QString& field, bool readOnly);   // at run time
    void setFrozenColumns(int count);           // leading columns that do not scroll
    int frozenColumns() const { return frozen_; }
    void setRowSelect(bool wholeRow);           // whole-row selection, shown also without focus
    void setRowIndicator(bool shown);           // a column left of the rows marking the current one
    void setColumnsMovable(bool movable);
    void setColumnsResizable(bool resizable);
    void setSortMarking(bool enabled, bool multiColumn = true);
    void setEmptyText(const QString& text);
    QString emptyText() const { return emptyText_; }
    // Every row gets `background`; when `even` / `odd` are valid, rows alternate
    // (the first row is even).
    void setRowColors(const QColor& background, const QColor& even = {}, const QColor& odd = {});
    using CellParamsHandler = std::function<void(const CellInfo&, CellStyle&)>;
    void setCellParamsHandler(CellParamsHandler handler);
    // The style a cell is drawn with (grid colours, then the callback).
    CellStyle cellStyle(int row, int column, bool selected = false) const;

    // Grouping by one or two fields; group rows get `groupColor`, bold when asked.
    void setGrouping(const QStringList& fields, const QColor& groupColor = QColor(255, 248, 220), bool bold = false);
    void expandAllGroups();
    void collapseAllGroups();

    // Footer and group-footer sums count rows with equal values in these fields once
    // (see GridModel::setSumKeyFields).
    void setSumKeyFields(const QStringList& fields);

    // Footer row (shown when a column has a footer).
    void setFooterText(int column, const QString& text);
    QString footerText(int column) const;
    // Where the footer draws a column's cell, in the grid's coordinates: under the column's
    // title, in the frozen part or the scrolling one. Empty for a hidden column.
    QRect footerCellRect(int column) const;

    // Search panel above the grid; the grid's own find dialog (Ctrl+F).
    void setSearchPanel(bool shown);
    void setSearchText(const QString& text);
    QString searchText() const;
    void setFindDialog(bool enabled);
    // Next row after the current one (from the top when `fromTop`) with a visible cell
    // containing `text`, case-insensitively; it becomes current. False when none.
    bool findNext(const QString& text, bool fromTop = false);

    // Context menu of the rows (not owned): it opens where the pointer is, over the
    // scrolling and the frozen part alike.
    void setPopupMenu(QMenu* menu);
    QMenu* popupMenu() const { return popup_; }

    // Row-detail panel: `content` (owned by the grid from now on) below the rows. It opens
    // `height` pixels high; the user may drag it higher or lower, and that height stays.
    // When the grid is too low for it, the rows keep their titles, two rows and the footer
    // and the panel gets the rest; it grows back as the grid grows.
    void setRowDetailPanel(QWidget* content, int height);
    void setRowDetailPanelVisible(bool visible);
    bool isRowDetailPanelVisible() const;
    QWidget* rowDetailPanel() const;

    // Called after an edit of a data cell was stored (see GridModel::setPostHandler).
    void setPostHandler(GridModel::PostHandler handler);

    // Data
    void reload();
    void syncToDataset();                        // also tells the owner of a new current row
    void beginUpdate();                          // freeze: no repaint, no following the data
    void endUpdate();                            // and reload
    int rowCount() const;
    RowKind rowKind(int row) const;
    QString cellText(int row, int column) const;
    QVariant cellValue(int row, int column) const;
    QVariant value(int position, const QString& field) const;   // null when absent
    int currentRow() const;
    int currentPosition() const;                 // -1 on a group row or without rows
    void setCurrentPosition(int position);

    // Sort markers, in marking order.
    const std::vector<SortMarker>& sortMarkers() const { return markers_; }
    void setSortMarkers(std::vector<SortMarker> markers);   // no signal
    // What a click on a title does: alone, the column becomes the only marker (a second
    // click turns it round); with Ctrl, the column is added, turned round, then removed.
    void clickTitle(int column, Qt::KeyboardModifiers modifiers);

    QTableView* view() const;
    QTableView* frozenView() const;

signals:
    void cellClicked(const ui::CellClick& click);
    void sortMarkingChanged();
    void currentRowChanged(int position);
    void rowDetailPanelShow();
    void edited(int position, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    friend class GridView;
    friend class GridHeader;
    friend class GridDelegate;
    friend class FooterBar;
    friend class DetailSplitter;
    friend class RowIndicator;
    friend class DataGridLayout;
    friend class DataGridSearch;

    // The constructor's parts.
    void buildViews(QWidget* body);
    void buildBody(QWidget* body);
    void buildSplitter(QWidget* body);
    void connectColumns();
    void connectScrolling();
    void connectCurrentRow();
    void connectModel();

    void notifyCellClick(const QModelIndex& index);
    void applyMinimumWidths();
    int cellWidthFor(const QString& text) const; // narrowest data cell that shows it whole
    int fitWidth(int column) const;              // the widest of the column's fitTexts
    void applyContentWidths();                   // columns with fitContentMax, after a reload
    void applyFill();                            // the fill column takes the room left
    // Reports the dataset's current row when it is not the one last reported.
    void followCurrentRow();

    GridModel* model_;
    GridView* view_;
    GridView* frozenView_;
    GridDelegate* delegate_;
    FooterBar* footer_;
    DetailSplitter* splitter_;
    std::unique_ptr<DataGridLayout> layout_;
    std::unique_ptr<DataGridSearch> search_;
    QMenu* popup_ = nullptr;
    int frozen_ = 0;
    bool rowSelect_ = false;
    bool sortMarking_ = false;
    bool multiSort_ = true;
    QString emptyText_;
    QColor background_;
    QColor even_;
    QColor odd_;
    QColor groupColor_;
    bool groupBold_ = false;
    CellParamsHandler cellParams_;
    std::vector<SortMarker> markers_;
    int updating_ = 0;
    bool syncing_ = false;
    // The row last reported as current: its dataset, load and row id (-1: none).
    const db::Dataset* shownDataset_ = nullptr;
    quint64 shownLoad_ = 0;
    qint64 shownRow_ = -1;
};

} // namespace ui
