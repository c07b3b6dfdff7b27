#pragma once
// A combo box over a list of enterprises whose items carry their idPredpr: the key value is
// the id of the chosen item, null when no item is chosen (a typed text that names no item
// included). The statistics dialog's recipient box; the enterprise search fills it.
// GUI thread only.

#include "Enterprises.h"
#include "ui/ComboBox.h"

#include <QVariant>
#include <vector>

class LookupComboBox : public ui::ComboBox {
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget* parent = nullptr);
    // Lists the enterprises in their order; nothing is chosen.
    void fill(const std::vector<Enterprise>& rows);
    QVariant keyValue() const;
    // Chooses the item of that id; a null or unknown id chooses nothing and empties the text.
    void setKeyValue(const QVariant& id);
};
