#pragma once
// "Зарубежные данные": the export data of one invoice, of one of two kinds: Russia (the
// indirect-tax number and date) or EAEU (release number, release date, date of
// permission to leave). Saving one kind clears the other; Удалить clears all five.
// The edited values go to the caller's writer; the dialog ends with OK only after a write
// that succeeded, and stays open with the error otherwise, except for an invoice that
// another workstation renumbered or deleted: that ends it with ResultChangedElsewhere, its
// message shown, and the caller reads the list again. GUI thread only.

#include "InvoiceKey.h"
#include "InvoiceRecords.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmForeignInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultChangedElsewhere = 3;

    // Writes the edited values of the invoice; what it throws is shown.
    using Writer = std::function<void(const InvoiceKey& key, const ForeignInfo& info)>;

    // `stored`: the values of the invoice's list row.
    TfrmForeignInfo(QWidget* owner, const InvoiceKey& key, const ForeignInfo& stored, Writer write);

    enum Kind { Russia = 0, Eaeu = 1 };
    int kind() const;
    void setKind(int kind);   // as a click on the radio group

    QGroupBox* ForeignTypeGB;
    QButtonGroup* ForeignTypeRG;
    QLabel* NumberLbl;
    QLineEdit* NumberEdit;
    QLabel* FirstDateLbl;
    QDateEdit* FirstDateDTP;
    QLabel* SecondDateLbl;
    QDateEdit* SecondDateDTP;
    QPushButton* SaveRussiaBtn;
    QPushButton* DeleteRussiaBtn;

    void ForeignTypeRGClick();
    void SaveRussiaBtnClick();
    void DeleteRussiaBtnClick();

private:
    // The kind and the fields of the stored values.
    void ShowStored(const ForeignInfo& stored);
    // One size for the wider of the two kinds.
    void FixSize();
    // Gives the values to the writer; false (the error shown with `failure` before it) when it threw.
    bool write(const ForeignInfo& info, const QString& failure);

    InvoiceKey key_;
    Writer write_;
};
