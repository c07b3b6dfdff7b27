#pragma once
// One reference of one invoice, by the invoice's type: type 1 the vendor's e-invoice
// (УНП, year, number, date), type 2 the initial invoice that an additional one amends
// (the text УНП-year-number), with a search among the recipient's type-1 invoices. The
// edited reference goes to the caller's writer. Results: Accepted after a saved reference,
// ResultNo after a deleted one, Rejected after Закрыть, Esc or the close box; a failed
// write leaves the dialog open with its error, except for an invoice that another
// workstation renumbered or deleted: that ends it with ResultChangedElsewhere, its message
// shown, and the caller reads the list again. GUI thread only.

#include "InvoiceKey.h"
#include "InvoiceRecords.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class QCheckBox;
class TDM;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
namespace ui { class DataGrid; }

class TfrmAddVendorInvoice : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultNo = 7;
    static constexpr int ResultChangedElsewhere = 3;

    // The invoice's values as its list row holds them.
    struct Stored {
        qint32 idRecipient = 0;
        QString fullvendor;      // empty without a vendor number
        QString invoice;         // the initial invoice's full number
        QDateTime vendorDate;    // invalid: NULL
        quint8 documentType = 0;
    };
    // Where the edited reference of the invoice goes; what a writer throws is shown.
    struct Writers {
        // The vendor's invoice (type 1); none deletes the reference.
        std::function<void(const InvoiceKey& key, const std::optional<VendorReference>& vendor)> vendor;
        // The initial invoice's full number (type 2).
        std::function<void(const InvoiceKey& key, const QString& initialFullNumber)> initial;
    };

    // `dm` serves the look-ups of the open dialog (enterprise by УНП, initial invoices).
    TfrmAddVendorInvoice(QWidget* owner, TDM& dm, const InvoiceKey& key, const Stored& stored, Writers write);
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
    // The reference's fields: УНП, year, number, date and the УНП check.
    void BuildReferenceFields(QVBoxLayout* layout);
    // The search among the recipient's type-1 invoices, by period or by waybill.
    void BuildSearchGroup(QVBoxLayout* layout);
    void BuildButtons(QVBoxLayout* layout);
    void ConnectCommands();
    // The years offered, the caption and the fields as the invoice's type and stored values ask.
    void ShowStored(const Stored& stored);
    void error(const QString& text);
    // Runs a write of the reference; false when it failed, its error shown (and the dialog
    // ended when the invoice is gone).
    bool write(const std::function<void()>& run);

    TDM& dm_;
    InvoiceKey key_;
    qint32 idRecipient_;
    quint8 documentType_;
    Writers write_;
};
