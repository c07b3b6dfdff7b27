#pragma once
// Editable combo box with the item semantics the forms rely on:
//   itemIndex() is the chosen item: -1 as soon as the user types (typed text selects no
//   item), the item's index when the user picks one (list, arrow keys);
//   setting items or the index from code never fires userChanged;
//   every key release is reported (keyReleased), also while the list is dropped down;
//   dropDown() shows the list and leaves typing in the edit with its text and caret.
// Each item may carry an object (an integer id). GUI thread only.

#include <QComboBox>

namespace ui {

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    // Inline completion of typed text from the items (on by default).
    void setAutoComplete(bool on);

    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index);          // from code: no userChanged

    void clearItems();                     // from code: index -1, no userChanged
    void addItemWithObject(const QString& text, const QVariant& object = {});
    QVariant itemObject(int index) const;  // null for an item without object

    QString text() const { return currentText(); }
    void setText(const QString& text);     // from code; the index stays only for its item's text
    int caretPosition() const;
    void setCaretPosition(int position);

    // Shows the list; the edit keeps its text, its caret and the keyboard.
    void dropDown();
    bool isDroppedDown() const;
    void showPopup() override;
    void hidePopup() override;

signals:
    void userChanged(int index);
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int itemIndex_ = -1;
    int programmatic_ = 0;
    bool dropped_ = false;
};

} // namespace ui
