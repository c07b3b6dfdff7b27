#pragma once
// "Зарубежные данные": the export data of one invoice, of one of two kinds: Russia (the
// indirect-tax number and date) or EAEU (release number, release date, date of
// permission to leave). Saving one kind clears the other; Удалить clears all five.
// Each write reaches the invoice and the invoice list in one transaction; the dialog ends
// with OK only after a write that succeeded, and stays open with the error otherwise.
// GUI thread only.

#include "InvoiceKey.h"

#include <QDateTime>
#include <QDialog>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

class TfrmForeignInfo : public QDialog {
    Q_OBJECT
public:
    // The stored values of the invoice's list row; an invalid date stands for NULL.
    TfrmForeignInfo(QWidget* owner, TDM& dm, qint16 idSender, qint16 compilingYear, qint64 number,
                    const QString& taxesNumber, const QDateTime& taxesDate, const QString& declaration,
                    const QDateTime& dateRelease, const QDateTime& dateActualExport);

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
    TDM& dm_;
    InvoiceKey key_;
};
