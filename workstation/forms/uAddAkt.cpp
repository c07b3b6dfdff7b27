#include "uAddAkt.h"

#include "InvoiceExceptions.h"
#include "UtilUnit.h"
#include "ui/Guard.h"
#include "ui/MessageBoxes.h"
#include "uDM.h"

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
constexpr int kActCode = 606;
constexpr quint8 kActKind = 7;
} // namespace

TfrmAddAkt::TfrmAddAkt(QWidget* owner, TDM& dm, qint16 idSender, qint16 compilingYear, qint64 number)
    : QDialog(owner), dm_(dm), key_{idSender, compilingYear, number}
{
    build();
}

TfrmAddAkt::TfrmAddAkt(QWidget* owner, TDM& dm, qint16 idSender, qint16 compilingYear, qint64 number,
                       qint64 idDocument, const QString& docNumber, const QDateTime& docDate)
    : QDialog(owner), dm_(dm), key_{idSender, compilingYear, number}, idDocument_(idDocument)
{
    build();
    Edit = true;
    AktNumberEdit->setText(docNumber);
    if (docDate.isValid())
        AktDateTimePicker->setDate(docDate.date());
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
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,7}$"));
    if (!digits.match(text).hasMatch()) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption, QStringLiteral("Номер акта должен состоять из 1–7 цифр"));
        return;
    }
    const QString number = ZeroPad(7, text.toLongLong());
    const QDate date = AktDateTimePicker->date();
    try {
        if (Edit && idDocument_) {
            dm_.UpdateAct(key_, *idDocument_, number, date);
        } else {
            TDM::DocumentRow act;
            act.key = key_;
            act.code = kActCode;
            act.docDate = date;
            act.docNumber = number;
            act.VidDoc = kActKind;
            act.refund = false;
            dm_.InsertDocument(act);
        }
    } catch (const EInvoiceException& e) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption, e.message());
        return;
    } catch (const std::exception& e) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption,
                        QStringLiteral("Произошла ошибка с текстом: ") + ui::errorMessage(e));
        return;
    }
    accept();
}
