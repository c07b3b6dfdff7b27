#pragma once
// "Добавление акта приёмки": the number and date of one acceptance act of an invoice, new
// or an existing one addressed by its row identity. The number is 1 to 7 digits, given to
// the caller's writer with zeros to 7. The dialog stays open after a refused number or a
// failed write and ends with OK only after a successful save. GUI thread only.

#include "InvoiceKey.h"
#include "InvoiceRecords.h"

#include <QDialog>
#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmAddAkt : public QDialog {
    Q_OBJECT
public:
    // Writes the act of the invoice; what it throws is shown (an EInvoiceException with its
    // own message).
    using Writer = std::function<void(const InvoiceKey& key, const ActEdit& act)>;

    // A new act.
    TfrmAddAkt(QWidget* owner, const InvoiceKey& key, Writer write);
    // The act of a documents row, with its stored number and date (invalid: none).
    TfrmAddAkt(QWidget* owner, const InvoiceKey& key, const ActEdit& act, Writer write);

    bool Edit = false;

    QLabel* AktNumberLabel;
    QLineEdit* AktNumberEdit;
    QLabel* AktDatePickerLabel;
    QDateEdit* AktDateTimePicker;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;

    void SaveBtnClick();

private:
    void build();

    InvoiceKey key_;
    std::optional<qint64> idDocument_;
    Writer write_;
};
