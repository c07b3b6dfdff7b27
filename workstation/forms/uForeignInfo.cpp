/*
 * Edits the export data of one invoice in a dialog with a radio group for the kind, a number field
 * with one or two dates, and Save and Delete buttons. The constructor shows the stored values,
 * then fixes the window size by measuring both kinds. Switching the kind relabels the fields and
 * shows or hides the second date. Save checks that the number is not blank and fills only the
 * checked kind's fields. Delete passes an empty record. Both go through write(), which turns the
 * writer's exceptions into messages and decides whether the dialog ends.
 */
#include "uForeignInfo.h"

#include "InvoiceExceptions.h"
#include "db/DbError.h"
#include "ui/MessageBoxes.h"
#include "ui/Widgets.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kErrorCaption = QStringLiteral("Ошибка");
const QString kWarningCaption = QStringLiteral("Предупреждение");

} // namespace

TfrmForeignInfo::TfrmForeignInfo(QWidget* owner, const InvoiceKey& key, const ForeignInfo& stored, Writer write)
    : QDialog(owner), key_(key), write_(std::move(write))
{
    setWindowTitle(QStringLiteral("Зарубежные данные"));
    // The size is fixed and only the close box is shown; FixSize sets the size itself.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    ForeignTypeGB = new QGroupBox(QStringLiteral("Тип зарубежности"), this);
    auto* kinds = new QHBoxLayout(ForeignTypeGB);
    ForeignTypeRG = new QButtonGroup(this);
    auto* russia = new QRadioButton(QStringLiteral("Россия"), ForeignTypeGB);
    auto* eaeu = new QRadioButton(QStringLiteral("ЕАС"), ForeignTypeGB);
    // The button ids are the Kind values, so checkedId() can be compared with the enum.
    ForeignTypeRG->addButton(russia, Russia);
    ForeignTypeRG->addButton(eaeu, Eaeu);
    kinds->addWidget(russia);
    kinds->addWidget(eaeu);
    // Russia is the default. ShowStored switches to EAEU only when a declaration is stored and no
    // Russian number is.
    russia->setChecked(true);
    layout->addWidget(ForeignTypeGB);

    auto* fields = new QGridLayout;
    NumberLbl = new QLabel(QStringLiteral("Номер косвенных налогов"), this);
    NumberEdit = new QLineEdit(this);
    FirstDateLbl = new QLabel(QStringLiteral("Дата косвенных налогов"), this);
    FirstDateDTP = ui::newDatePicker(this);
    SecondDateLbl = new QLabel(QStringLiteral("Дата"), this);
    SecondDateDTP = ui::newDatePicker(this);
    fields->addWidget(NumberLbl, 0, 0, 1, 2);
    fields->addWidget(NumberEdit, 1, 0, 1, 2);
    fields->addWidget(FirstDateLbl, 2, 0);
    fields->addWidget(FirstDateDTP, 3, 0);
    fields->addWidget(SecondDateLbl, 2, 1);
    fields->addWidget(SecondDateDTP, 3, 1);
    layout->addLayout(fields);
    // Hidden to match the default kind; from here on ForeignTypeRGClick shows and hides them.
    SecondDateLbl->hide();
    SecondDateDTP->hide();

    auto* buttons = new QHBoxLayout;
    SaveRussiaBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    DeleteRussiaBtn = new QPushButton(QStringLiteral("Удалить"), this);
    // With autoDefault off, Enter in the number field presses neither button.
    SaveRussiaBtn->setAutoDefault(false);
    DeleteRussiaBtn->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(SaveRussiaBtn);
    buttons->addWidget(DeleteRussiaBtn);
    layout->addLayout(buttons);

    // idClicked comes only from the operator's clicks, not from setChecked. This is why setKind
    // calls ForeignTypeRGClick itself.
    connect(ForeignTypeRG, &QButtonGroup::idClicked, this, [this] { ForeignTypeRGClick(); });
    connect(SaveRussiaBtn, &QPushButton::clicked, this, [this] { SaveRussiaBtnClick(); });
    connect(DeleteRussiaBtn, &QPushButton::clicked, this, [this] { DeleteRussiaBtnClick(); });

    // ShowStored must come first: FixSize gives back the kind it finds, so the stored kind is the
    // one shown.
    ShowStored(stored);
    FixSize();
}

void TfrmForeignInfo::ShowStored(const ForeignInfo& stored)
{
    // A stored Russian number wins over a stored declaration; NULL dates leave today.
    const auto setDate = [](QDateEdit* p, const std::optional<QDate>& d) {
        if (d && d->isValid())
            p->setDate(*d);
    };
    const QString taxesNumber = stored.pTaxesNumber.value_or(QString());
    const QString declaration = stored.pDeclaration.value_or(QString());
    // A number of blanks only counts as none. Example: pTaxesNumber "  " with a declaration stored
    // shows the EAEU kind. With neither stored, the fields stay empty and Russia stays checked.
    if (!taxesNumber.trimmed().isEmpty()) {
        NumberEdit->setText(taxesNumber);
        setDate(FirstDateDTP, stored.pTaxesDate);
        setKind(Russia);
    } else if (!declaration.trimmed().isEmpty()) {
        NumberEdit->setText(declaration);
        setDate(FirstDateDTP, stored.dateRelease);
        setDate(SecondDateDTP, stored.dateActualExport);
        setKind(Eaeu);
    }
}

void TfrmForeignInfo::FixSize()
{
    // Sized once for the wider of the two kinds: the labels of either show whole and a
    // switch never resizes the window.
    const int shown = kind();
    // At least 360 pixels wide. expandedTo keeps the larger width and height of each kind's hint.
    QSize size(360, 0);
    // setKind relabels and shows or hides the second date, so each sizeHint measures that kind's
    // own layout.
    for (int k : {Eaeu, Russia}) {
        setKind(k);
        size = size.expandedTo(sizeHint());
    }
    setKind(shown);
    setFixedSize(size);
}

int TfrmForeignInfo::kind() const
{
    // Any id other than Eaeu counts as Russia, including -1 when no button is checked.
    return ForeignTypeRG->checkedId() == Eaeu ? Eaeu : Russia;
}

void TfrmForeignInfo::setKind(int kind)
{
    ForeignTypeRG->button(kind == Eaeu ? Eaeu : Russia)->setChecked(true);
    ForeignTypeRGClick();
}

void TfrmForeignInfo::ForeignTypeRGClick()
{
    const bool eaeu = kind() == Eaeu;
    NumberLbl->setText(eaeu ? QStringLiteral("Регистрационный номер выпуска товаров")
                            : QStringLiteral("Номер косвенных налогов"));
    FirstDateLbl->setText(eaeu ? QStringLiteral("Дата выпуска товаров") : QStringLiteral("Дата косвенных налогов"));
    // The second label is only set for EAEU, since it is hidden for Russia.
    if (eaeu)
        SecondDateLbl->setText(QStringLiteral("Дата разрешения на убытие товаров "));
    SecondDateLbl->setVisible(eaeu);
    SecondDateDTP->setVisible(eaeu);
}

void TfrmForeignInfo::SaveRussiaBtnClick()
{
    // The warning names the field by its current label, so it follows the kind. Nothing is
    // written.
    if (NumberEdit->text().trimmed().isEmpty()) {
        ui::showMessage(this, ui::BoxKind::Warning, kWarningCaption,
                        QStringLiteral("Поле \"") + NumberLbl->text() + QStringLiteral("\" не может быть пустым"));
        return;
    }
    ForeignInfo info;
    // The members of the other kind stay as a default ForeignInfo leaves them.
    if (kind() == Eaeu) {
        info.pDeclaration = NumberEdit->text();
        info.dateRelease = FirstDateDTP->date();
        info.dateActualExport = SecondDateDTP->date();
    } else {
        info.pTaxesNumber = NumberEdit->text();
        info.pTaxesDate = FirstDateDTP->date();
    }
    if (write(info, QStringLiteral("Ошибка при обновлении зарубежной информации с текстом: ")))
        accept();
}

void TfrmForeignInfo::DeleteRussiaBtnClick()
{
    // An empty record clears everything without asking for confirmation.
    if (write(ForeignInfo{}, QStringLiteral("Ошибка при удалении зарубежной информации с текстом: ")))
        accept();
}

// The changed-elsewhere case is handled first and ends the dialog. Any other std::exception leaves
// the dialog open, showing `failure` followed by the database message. Anything that is not a
// std::exception propagates to the caller.
bool TfrmForeignInfo::write(const ForeignInfo& info, const QString& failure)
{
    try {
        write_(key_, info);
    } catch (const EInvoiceChangedElsewhereException& e) {
        // Nothing can be written under this key any more.
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption, e.message());
        // Returns false after done() so that the caller does not also call accept().
        done(ResultChangedElsewhere);
        return false;
    } catch (const std::exception& e) {
        ui::showMessage(this, ui::BoxKind::Error, kErrorCaption, failure + db::errorMessage(e));
        return false;
    }
    return true;
}
