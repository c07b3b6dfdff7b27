/*
 * Fills the box with enterprises whose idPredpr rides on each item as its object, and maps between
 * the chosen item and that id; fill ends with nothing chosen by way of setKeyValue.
 */
#include "LookupComboBox.h"

LookupComboBox::LookupComboBox(QWidget* parent) : ui::ComboBox(parent)
{
    setAutoComplete(true);
}

void LookupComboBox::fill(const std::vector<Enterprise>& rows)
{
    clearItems();
    for (const Enterprise& e : rows)
        addItemWithObject(e.namePredpr, qint64(e.idPredpr));
    setKeyValue({});
}

QVariant LookupComboBox::keyValue() const
{
    const int index = itemIndex();
    // The edit may have been changed by hand after a choice: only the item's own text counts.
    if (index < 0 || itemText(index) != text())
        return {};
    return itemObject(index);
}

void LookupComboBox::setKeyValue(const QVariant& id)
{
    int found = -1;
    if (id.isValid() && !id.isNull())
        for (int i = 0; i < count(); ++i)
            if (itemObject(i).toLongLong() == id.toLongLong()) {
                found = i;
                break;
            }
    // An id that matches no item leaves found at -1, so no item is chosen and the typed text is
    // also cleared.
    setItemIndex(found);
    if (found < 0)
        setText(QString());
}
