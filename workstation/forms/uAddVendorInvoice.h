#pragma once
// One reference of one invoice, by the invoice's type: type 1 the vendor's e-invoice
// (УНП, year, number, date), type 2 the initial invoice that an additional one amends
// (stored as the text УНП-year-number), with a search among the recipient's type-1
// invoices. Each write reaches the invoice and the invoice list in one transaction.
// Results: Accepted after a saved reference, ResultNo after a deleted one, Rejected after
// Закрыть, Esc or the close box; a failed write leaves the dialog open. GUI thread only.

#include "InvoiceKey.h"

#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;
namespace ui { class DataGrid; }

class TfrmAddVendorInvoice : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultNo = 7;

    // The invoice list's current row: key, recipient, fullvendor (empty without a vendor
    // number), invoice (the initial invoice's full number), vendorDate (invalid: NULL) and type.
    TfrmAddVendorInvoice(QWidget* owner, TDM& dm, qint16 idSender, qint16 compilingYear, qint32 idRecipient,
                         qint64 number, const QString& fullvendor, const QString& invoice,
                         const QDateTime& vendordate, quint8 documentType);
    ~TfrmAddVendorInvoice() override;

    QLabel* UNNLbl;
    QLineEdit* UNP;
    QLabel* YearLbl;
    QComboBox* YearCB;
    QLabel* NumberLbl;
    QLineEdit* NumberESCF;
    QLabel* DateLbl;
    QDateEdit* DateTimePicker1;
    QPushButton* CheckUnnBtn;
    QLabel* CheckUNNPredprNameLbl;
    QPushButton* DelBtn;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;
    QGroupBox* SearchGB;
    QDateEdit* SearchDatePicker1;
    QDateEdit* SearchDatePicker2;
    QPushButton* RefreshBtn;
    QPushButton* SetBtn;
    QCheckBox* SearchCheckBox1;
    QGroupBox* TNNSearchGB;
    QLineEdit* TTNNumber;
    QDateEdit* TTNDateTimePicker;
    ui::DataGrid* OriginalsDBGridEh;

    void CheckUnnBtnClick();
    void SaveBtnClick();
    void DelBtnClick();
    void RefreshBtnClick();
    void SearchCheckBox1Click();
    void SetBtnClick();

private:
    void error(const QString& text);

    TDM& dm_;
    InvoiceKey key_;
    qint32 idRecipient_;
    quint8 documentType_;
};
