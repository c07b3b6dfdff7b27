/*
 * Keeps the index of the item the user chose on top of an editable QComboBox, so that changes made
 * from code never look like the user's. Each method that changes items or the index from code
 * raises the programmatic_ counter around the call; the currentIndexChanged handler set up in the
 * constructor then skips recording and emitting. Typing in the edit resets the index to -1. An
 * event filter on the popup's view passes typing keys to the edit, turns arrow and page keys into
 * immediate item choices and reports key releases. showPopup and hidePopup keep dropped_ for
 * isDroppedDown.
 */
#include "ComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

// Keys that a dropped-down list keeps for itself; all others belong to the edit.
bool isListKey(int key)
{
    // Tab and Backtab count as list keys, so the filter never copies them into the edit as typing.
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape: case Qt::Key_F4:
    case Qt::Key_Tab: case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

} // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);   // Enter never adds the typed text as an item
    setMaxVisibleItems(16);
    // textEdited fires only for the user's edits, not for setEditText from code, so setText is not
    // reset by this handler.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { itemIndex_ = -1; });
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A counter rather than a flag, so a call from code made inside another still suppresses
        // the signal after the inner one lowers it.
        if (programmatic_)
            return;
        itemIndex_ = index;
        emit userChanged(index);
    });
    view()->installEventFilter(this);
}

void ComboBox::setAutoComplete(bool on)
{
    if (on) {
        auto* c = new QCompleter(model(), this);
        c->setCompletionMode(QCompleter::InlineCompletion);
        c->setCaseSensitivity(Qt::CaseInsensitive);
        setCompleter(c);
    } else {
        setCompleter(nullptr);
    }
}

void ComboBox::setItemIndex(int index)
{
    ++programmatic_;
    setCurrentIndex(index);
    --programmatic_;
    // Recorded here because the handler skipped it; an index out of range, such as 5 with 3 items,
    // stores -1.
    itemIndex_ = index >= 0 && index < count() ? index : -1;
}

void ComboBox::clearItems()
{
    ++programmatic_;
    // clear() emits currentIndexChanged(-1), which the counter keeps from reaching userChanged.
    clear();
    --programmatic_;
    itemIndex_ = -1;
}

void ComboBox::addItemWithObject(const QString& text, const QVariant& object)
{
    ++programmatic_;
    // Adding an item can change the current index (the first item added to an empty box becomes
    // current); the counter keeps that from counting as a user choice, and itemIndex_ is not
    // touched.
    addItem(text, object);
    --programmatic_;
}

QVariant ComboBox::itemObject(int index) const
{
    return index >= 0 && index < count() ? itemData(index) : QVariant();
}

void ComboBox::setText(const QString& text)
{
    ++programmatic_;
    setEditText(text);
    --programmatic_;
    // The index names the item shown; other text selects none.
    if (itemIndex_ >= 0 && itemText(itemIndex_) != text)
        itemIndex_ = -1;
}

int ComboBox::caretPosition() const
{
    return lineEdit()->cursorPosition();
}

void ComboBox::setCaretPosition(int position)
{
    lineEdit()->setCursorPosition(position);
}

void ComboBox::dropDown()
{
    const QString text = currentText();
    const int caret = caretPosition();
    ++programmatic_;
    // Showing the list can change the current item and the edit's text, so the text and caret
    // saved above are written back afterwards; the counter keeps such a change out of userChanged.
    showPopup();
    --programmatic_;
    setText(text);
    setCaretPosition(caret);
}

bool ComboBox::isDroppedDown() const
{
    return dropped_;
}

void ComboBox::showPopup()
{
    QComboBox::showPopup();
    dropped_ = true;
}

void ComboBox::hidePopup()
{
    QComboBox::hidePopup();
    dropped_ = false;
}

void ComboBox::keyReleaseEvent(QKeyEvent* e)
{
    QComboBox::keyReleaseEvent(e);
    emit keyReleased(e->key(), e->modifiers());
}

bool ComboBox::eventFilter(QObject* watched, QEvent* e)
{
    // Only key events of the popup's view are handled here; the filter was installed on it in the
    // constructor.
    if (watched == view() && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (!isListKey(ke->key())) {
            // Typing goes on in the edit while the list is down.
            if (e->type() == QEvent::KeyPress) {
                // A copy is sent because the original is addressed to the view; returning true
                // below stops the view from acting on it too.
                QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->text(), ke->isAutoRepeat(), ke->count());
                QApplication::sendEvent(lineEdit(), &copy);
            } else {
                emit keyReleased(ke->key(), ke->modifiers());
            }
            return true;
        }
        if (e->type() == QEvent::KeyPress && (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down
                                              || ke->key() == Qt::Key_PageUp || ke->key() == Qt::Key_PageDown)) {
            // Moving in the dropped list chooses the item at once, as the user's choice.
            const int page = qMax(1, maxVisibleItems() - 1);
            int row = view()->currentIndex().row();
            switch (ke->key()) {
            // With no current row, Up goes to the first item instead of -1.
            case Qt::Key_Up: row = row < 0 ? 0 : row - 1; break;
            case Qt::Key_Down: row = row + 1; break;
            case Qt::Key_PageUp: row = row - page; break;
            default: row = row + page; break;
            }
            // With no items the bound yields 0, and the count check below skips the move.
            row = qBound(0, row, count() - 1);
            if (count() > 0) {
                view()->setCurrentIndex(model()->index(row, modelColumn()));
                // setCurrentIndex fires currentIndexChanged, and with the counter at zero the
                // handler records the row and emits userChanged. When the row is already current
                // no signal fires, so the else branch restores the item's text (typing may have
                // changed it) and does the same by hand.
                if (row != currentIndex()) {
                    setCurrentIndex(row);
                } else {
                    setText(itemText(row));
                    itemIndex_ = row;
                    emit userChanged(row);
                }
            }
            return true;
        }
        if (e->type() == QEvent::KeyRelease) {
            emit keyReleased(ke->key(), ke->modifiers());
            // False lets the view still handle the release of its own list keys.
            return false;
        }
    }
    return QComboBox::eventFilter(watched, e);
}

} // namespace ui
