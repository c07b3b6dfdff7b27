#pragma once
// The data grid's search: the search panel above the rows (typing finds, Enter and F3 find
// the next row, Esc clears), the find dialog on Ctrl+F, and the row search both use. Owned
// by DataGrid and private to it; GUI thread only.

#include <QString>

class QKeyEvent;
class QLineEdit;
class QObject;
class QWidget;

namespace ui {

class DataGrid;

class DataGridSearch {
public:
    // Builds the panel (hidden) as a child of the grid.
    explicit DataGridSearch(DataGrid& grid);

    QWidget* bar() const { return bar_; }
    void setPanelShown(bool shown);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setFindDialog(bool enabled) { findDialog_ = enabled; }
    // See DataGrid::findNext.
    bool findNext(const QString& text, bool fromTop);
    // A key pressed in the grid's views or the panel; true when the search took it.
    bool keyPress(QObject* watched, QKeyEvent* key);

private:
    bool rowMatches(int row, const QString& text) const;
    void showFindDialog();

    DataGrid& grid_;
    QWidget* bar_;
    QLineEdit* edit_;
    QString text_;
    bool findDialog_ = false;
};

} // namespace ui
