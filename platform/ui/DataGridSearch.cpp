// The data grid's search panel and find dialog, and the keys that drive them.
#include "DataGrid.h"

#include "DataGridParts.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

void DataGrid::setSearchPanel(bool shown)
{
    searchBar_->setVisible(shown);
    if (!shown)
        searchEdit_->clear();
}

void DataGrid::setSearchText(const QString& text)
{
    searchEdit_->setText(text);
}

void DataGrid::setFindDialog(bool enabled) { findDialog_ = enabled; }

bool DataGrid::rowMatches(int row, const QString& text) const
{
    if (model_->rowKind(row) != RowKind::Data)
        return false;
    for (int c : visibleColumns())
        if (model_->cellText(row, c).contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

bool DataGrid::findNext(const QString& text, bool fromTop)
{
    const int n = rowCount();
    if (text.isEmpty() || n == 0)
        return false;
    const int start = fromTop ? 0 : currentRow() + 1;
    for (int k = 0; k < n; ++k) {
        const int row = (start + k) % n;
        if (rowMatches(row, text)) {
            const int col = view_->currentIndex().isValid() ? view_->currentIndex().column()
                                                            : (visibleColumns().empty() ? 0 : visibleColumns().front());
            view_->setCurrentIndex(model_->index(row, col));
            view_->scrollTo(model_->index(row, col));
            return true;
        }
    }
    return false;
}

void DataGrid::showFindDialog()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Поиск"));
    auto* layout = new QHBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setText(searchText_);
    auto* next = new QPushButton(QStringLiteral("Найти далее"), &dialog);
    next->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), &dialog);
    layout->addWidget(new QLabel(QStringLiteral("Текст:"), &dialog));
    layout->addWidget(edit);
    layout->addWidget(next);
    layout->addWidget(close);
    connect(next, &QPushButton::clicked, &dialog, [this, edit] {
        if (!findNext(edit->text()))
            QApplication::beep();
    });
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
}

bool DataGrid::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Resize && watched == view_->viewport())
        applyFill();
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (watched == searchEdit_) {
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_F3) {
                findNext(searchText_);
                return true;
            }
            if (ke->key() == Qt::Key_Escape) {
                searchEdit_->clear();
                return true;
            }
        } else if (findDialog_ && ke->key() == Qt::Key_F && (ke->modifiers() & Qt::ControlModifier)) {
            showFindDialog();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace ui
