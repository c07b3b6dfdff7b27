/*
 * Builds the fixed-size acceptance-act dialog and saves it through the caller's Writer. The two
 * constructors differ only in that the edit form keeps the row's idDocument, sets Edit and shows
 * the stored number and date. SaveBtnClick checks the number, pads it and hands an ActEdit to the
 * writer, and it accepts only when the writer returns without throwing.
 */
#include "uAddAkt.h"

#include "InvoiceExceptions.h"
#include "UtilUnit.h"
#include "db/DbError.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
const QString kErrorCaption = QStringLiteral("Ошибка");
} // namespace

TfrmAddAkt::TfrmAddAkt(QWidget* owner, const InvoiceKey& key, Writer write)
    : QDialog(owner), key_(key), write_(std::move(write))
{
    build();
}

TfrmAddAkt::TfrmAddAkt(QWidget* owner, const InvoiceKey& key, const ActEdit& act, Writer write)
    : QDialog(owner), key_(key), idDocument_(act.idDocument), write_(std::move(write))
{
    build();
    // Edit is set after build, so build sees false in both forms; SaveBtnClick reads Edit to copy
    // idDocument_ into the act.
    Edit = true;
    AktNumberEdit->setText(act.docNumber);
    if (act.docDate.isValid())
        AktDateTimePicker->setDate(act.docDate);
}

void TfrmAddAkt::build()
{
    setWindowTitle(QStringLiteral("Добавление акта приёмки"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    AktNumberLabel = new QLabel(QStringLiteral("Номер акта"), this);
    AktNumberEdit = new QLineEdit(this);
    AktNumberEdit->setMaxLength(7);
    // At most seven digits can be typed, but the validator lets an empty text through, so
    // emptiness is checked on save.
    AktNumberEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), AktNumberEdit));
    AktDatePickerLabel = new QLabel(QStringLiteral("Дата акта"), this);
    AktDateTimePicker = ui::newDatePicker(this);
    fields->addWidget(AktNumberLabel, 0, 0);
    fields->addWidget(AktNumberEdit, 1, 0);
    fields->addWidget(AktDatePickerLabel, 0, 1);
    fields->addWidget(AktDateTimePicker, 1, 1);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    // No button is auto-default, so pressing Enter in the number edit presses neither button.
    SaveBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
    setFixedSize(sizeHint());
}

void TfrmAddAkt::SaveBtnClick()
{
    const QString text = AktNumberEdit->text().trimmed();
    if (text.isEmpty()) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption, QStringLiteral("Поле с номером договора не может быть пустым"));
        return;
    }
    // setText of a stored number is not validated, so a stored number with non-digits is caught
    // here too.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,7}$"));
    if (!digits.match(text).hasMatch()) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption, QStringLiteral("Номер акта должен состоять из 1–7 цифр"));
        return;
    }
    ActEdit act;
    if (Edit)
        act.idDocument = idDocument_;
    // toLongLong drops any leading zeros and ZeroPad restores them to seven, e.g. "42" and "0042"
    // both become "0000042".
    act.docNumber = ZeroPad(7, text.toLongLong());
    act.docDate = AktDateTimePicker->date();
    try {
        write_(key_, act);
    } catch (const EInvoiceException& e) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption, e.message());
        return;
    } catch (const std::exception& e) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption,
                        QStringLiteral("Произошла ошибка с текстом: ") + db::errorMessage(e));
        return;
    }
    accept();
}
