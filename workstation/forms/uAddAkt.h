#pragma once
// "Добавление акта приёмки": the number and date of one acceptance act of an invoice (a
// documents row with code 606 and VidDoc 7), new or an existing one addressed by its row
// identity. The number is 1 to 7 digits, stored with zeros to 7. The dialog stays open after
// a refused number or a failed write and ends with OK only after a successful save.
// GUI thread only.

#include "InvoiceKey.h"

#include <QDateTime>
#include <QDialog>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

class TfrmAddAkt : public QDialog {
    Q_OBJECT
public:
    // A new act.
    TfrmAddAkt(QWidget* owner, TDM& dm, qint16 idSender, qint16 compilingYear, qint64 number);
    // The act of that row, with its stored number and date.
    TfrmAddAkt(QWidget* owner, TDM& dm, qint16 idSender, qint16 compilingYear, qint64 number, qint64 idDocument,
               const QString& docNumber, const QDateTime& docDate);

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

    TDM& dm_;
    InvoiceKey key_;
    std::optional<qint64> idDocument_;
};
