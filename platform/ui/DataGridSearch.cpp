// The data grid's search panel and find dialog, and the keys that drive them.
#include "DataGridSearch.h"

#include "DataGrid.h"
#include "GridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

// Keeps the grid's search state: the text typed in the hidden panel is stored in text_, which
// drives both the row search and the cell highlighting the grid's delegate paints. Typing searches
// from the top and repaints both views, findNext walks the rows with wrap-around and moves the
// main view's current cell, the Ctrl+F dialog searches onward from the current row, and keyPress
// turns Enter, F3, Esc and Ctrl+F into these calls.
DataGridSearch::DataGridSearch(DataGrid& grid) : grid_(grid)
{
    bar_ = new QWidget(&grid);
    auto* searchLayout = new QHBoxLayout(bar_);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    edit_ = new QLineEdit(bar_);
    edit_->setPlaceholderText(QStringLiteral("Поиск"));
    edit_->setClearButtonEnabled(true);
    // The grid sees the edit's events; keyPress tells them apart from the views' by comparing
    // `watched` with edit_.
    edit_->installEventFilter(&grid);
    searchLayout->addWidget(edit_);
    bar_->hide();
    QObject::connect(edit_, &QLineEdit::textChanged, &grid, [this](const QString& t) {
        // Stored before the repaint, as each cell reads this text to decide its highlight.
        text_ = t;
        if (!t.isEmpty())
            findNext(t, true);
        grid_.view_->viewport()->update();
        grid_.frozenView_->viewport()->update();
    });
}

void DataGridSearch::setPanelShown(bool shown)
{
    bar_->setVisible(shown);
    // Clearing fires textChanged, which empties text_ and removes the highlights.
    if (!shown)
        edit_->clear();
}

void DataGridSearch::setText(const QString& text)
{
    edit_->setText(text);
}

bool DataGridSearch::rowMatches(int row, const QString& text) const
{
    if (grid_.model_->rowKind(row) != RowKind::Data)
        return false;
    for (int c : grid_.visibleColumns())
        if (grid_.model_->cellText(row, c).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

bool DataGridSearch::findNext(const QString& text, bool fromTop)
{
    const int n = grid_.rowCount();
    if (text.isEmpty() || n == 0)
        return false;
    // With no current row, currentRow() + 1 is assumed to give 0.
    const int start = fromTop ? 0 : grid_.currentRow() + 1;
    for (int k = 0; k < n; ++k) {
        // The wrap visits every row once and the start row first; with n = 5 and current row 3 the
        // order is 4, 0, 1, 2, 3, so the current row is checked last.
        const int row = (start + k) % n;
        if (rowMatches(row, text)) {
            QTableView* view = grid_.view_;
            // Keeps the current column, else the first visible one, else 0.
            const int col = view->currentIndex().isValid()
                ? view->currentIndex().column()
                : (grid_.visibleColumns().empty() ? 0 : grid_.visibleColumns().front());
            view->setCurrentIndex(grid_.model_->index(row, col));
            view->scrollTo(grid_.model_->index(row, col));
            return true;
        }
    }
    return false;
}

void DataGridSearch::showFindDialog()
{
    QDialog dialog(&grid_);
    dialog.setWindowTitle(QStringLiteral("Поиск"));
    auto* layout = new QHBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setText(text_);
    auto* next = new QPushButton(QStringLiteral("Найти далее"), &dialog);
    // Being the default button, Enter in the field presses it.
    next->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), &dialog);
    layout->addWidget(new QLabel(QStringLiteral("Текст:"), &dialog));
    layout->addWidget(edit);
    layout->addWidget(next);
    layout->addWidget(close);
    QObject::connect(next, &QPushButton::clicked, &dialog, [this, edit] {
        if (!findNext(edit->text(), false))
            QApplication::beep();
    });
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
}

bool DataGridSearch::keyPress(QObject* watched, QKeyEvent* ke)
{
    if (watched == edit_) {
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_F3) {
            // Uses the stored text, so the search goes on from the row after the current one.
            findNext(text_, false);
            return true;
        }
        if (ke->key() == Qt::Key_Escape) {
            edit_->clear();
            return true;
        }
    } else if (findDialog_ && ke->key() == Qt::Key_F && (ke->modifiers() & Qt::ControlModifier)) {
        showFindDialog();
        return true;
    }
    return false;
}

} // namespace ui
